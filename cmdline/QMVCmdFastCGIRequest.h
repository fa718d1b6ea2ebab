// What a FastCGI request's document, parameters and output need of the connection they came on.
#pragma once

#include "StrStore.h"

namespace FastCGIConnection {

// A web server in front takes STDOUT as a CGI response.
constexpr char CgiHeader[] = "Content-Type: text/plain; charset=utf-16le\r\n\r\n";

// Whether the connection takes output: open, and no write on it has failed.
bool canSend();
// A write failed: the peer has gone, and nothing more is sent on this connection.
void lostConnection();
// Whether a parameter's name is `expected`.
bool isName(const StrStore* name, const char16_t* expected);

}  // namespace FastCGIConnection
