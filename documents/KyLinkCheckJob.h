// What a batch run tells the link hand-over and the reading of results about its links: whether a
// link may be checked, the credentials for a link and whether media types are checked. The Batch
// Wizard's job implements it; editor documents hand their links over without one.
#pragma once

#include "StrStore.h"

class EditorLinkStore_Main;

class KyLinkCheckJob {
public:
    virtual ~KyLinkCheckJob() = default;
    // False when the link is not to be handed to the checker.
    virtual bool canLinkCheck(EditorLinkStore_Main* link) const = 0;
    // The stored credentials for an address; false when none match.
    virtual bool getAuthInfoForLink(const char16_t* address, StrStore& username, StrStore& password) const = 0;
    virtual bool linkMediaTypeCheckDisabled() const = 0;
};
