// The extensions that make a file name an HTML document, a script or JSON, shared by the editor's
// parser table (its built-in entries, documents/parserclass.cpp: the table the kind of any file
// name comes from) and FileStore::getFileTypeForExtension (layers without that table).
// Comma-separated, without dots, compared without case.
#pragma once

namespace KyFileTypes {

inline constexpr const char16_t* HTMLExtensions =
    u"htm,html,shtm,shtml,asa,asp,aspx,cfm,cfml,dwt,inc,jsp,php,php3,php4,rt,sgml,sgm,smi,smil,tpl,vtm,vtml,wml,xhtml";

// Modules (.mjs) and CommonJS modules (.cjs) are scripts too.
inline constexpr const char16_t* JavaScriptExtensions = u"js,mjs,cjs";
// A web app manifest is JSON; JSON Lines and NDJSON are the JSON entry's, refined by their extension.
inline constexpr const char16_t* JSONExtensions = u"json,webmanifest,jsonl,ndjson";

}  // namespace KyFileTypes
