// The extensions that make a file name an HTML document, shared by the editor's parser table (its
// built-in HTML entry, documents/parserclass.cpp: the table the kind of any file name comes from)
// and FileStore::getFileTypeForExtension (layers without that table). Comma-separated, without
// dots, compared without case.
#pragma once

namespace KyFileTypes {

inline constexpr const char16_t* HTMLExtensions =
    u"htm,html,shtm,shtml,asa,asp,aspx,cfm,cfml,dwt,inc,jsp,php,php3,php4,rt,sgml,sgm,smi,smil,tpl,vtm,vtml,wml,xhtml";

}  // namespace KyFileTypes
