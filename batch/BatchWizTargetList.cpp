// BatchWizTargetClass: target list files (".lst"): the XML form read and written, the two older
// text forms read, and the open and save steps with their dialogs and boxes.
#include "BatchWizTargetClass.h"

#include <memory>
#include <string>
#include <string_view>

#include "BatchWizClass.h"
#include "BatchWizardJobClass.h"
#include "ErrorStore2.h"
#include "FileStore.h"
#include "KyErrorNumbers.h"
#include "KyNodeClass.h"
#include "KyPath.h"
#include "KySecrets.h"
#include "KyBatchFileChoice.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "batchwizclass2.h"
#include "fileinfoextraclass.h"
#include "prgclass.h"

namespace {

// Reads a target list file into a scratch list and a scratch set of options, and swaps both into
// use once the whole file has been read, so a failed read leaves the caller's list and
// BatchWizClass::batch2 as they were. The reader is chosen by content: XML, the marked text form
// or the oldest line form. Saving builds one XML tree in memory and prints it in a single step.
// The two directions are tied by nodes kept from the read, one per target and one for the list
// element, from which the writer starts so that attributes and children unknown here survive.
// loadArray and saveArray wrap this with the file dialog and hand the caller's file name back
// changed on success alone.
constexpr const char16_t* RootName = u"qxebatchwizardtargetlist";
// This text goes into the file and the number below is what a read version is compared with, so
// both must change together. If the number stayed behind, a list just saved would bring up the
// newer-format notice when opened again.
constexpr const char16_t* CurrentVersion = u"8";
constexpr int CurrentVersionNumber = 8;
constexpr int LastOldVersion = 7;
// Lists up to this version matched the exclude and case-insensitive strings as plain starts, so
// they get the extra wildcard notices on top of the old-format one. Version 7 gets the old-format
// notice alone.
constexpr int LastOldExcludeVersion = 6;
constexpr const char16_t* TextMarker = u"<QXEBATCHWIZARDTARGETLIST>";
constexpr const char16_t* TextEndMarker = u"</QXEBATCHWIZARDTARGETLIST>";
constexpr const char16_t* ListExtension = u"lst";
// A list is read as the XML reader reads a file: a byte-order mark, else the XML declaration,
// decides the code page; the older text forms have neither and keep the system code page.
// A file name whose bytes are not all UTF-8 cannot stand in XML as it is: the attribute ("target",
// "fllimitto") holds it with U+FFFD for those bytes (what older versions read), and the attribute
// of its name and this suffix the name itself, each such byte and each "%" percent-encoded.
constexpr const char16_t* BytesSuffix = u"bytes";
constexpr unsigned int InfoBox = MB_ICONINFORMATION | MB_SETFOREGROUND;
constexpr unsigned int ErrorBox = MB_ICONERROR | MB_SETFOREGROUND;

// ---- small helpers ----

bool startsWith(const char16_t* line, const char16_t* key)
{
    // Compares just the length of key, so the line may go on after it; a null line matches
    // nothing.
    return line && KyWide::ncmp(line, key, KyWide::len(key)) == 0;
}

// The value after key when line starts with it, else null.
const char16_t* valueOf(const char16_t* line, const char16_t* key)
{
    // The result points into line and lives no longer than it does. A key with nothing after it
    // gives a pointer to the terminator, not null, so callers still see the key as present and
    // store an empty value.
    return startsWith(line, key) ? line + KyWide::len(key) : nullptr;
}

bool isElementNamed(const KyNodeClass* node, const char16_t* name)
{
    // The element check comes first because text and comment nodes share the same children arrays;
    // a null node is simply no match.
    return node && node->isElement && node->payload.tag && node->payload.tag->tagName
           && KyWide::cmp(node->payload.tag->tagName->name.c_str(), name) == 0;
}

bool isEmptyLine(const char16_t* line)
{
    return !line || !*line;
}

// A follow-links text: interned, except that "(default)" means the options' default (null).
const StrStore* followText(StringArrayStoreEx& pool, const char16_t* text)
{
    // Null in a target's follow field stands for the options' default, and pooledText leaves the
    // attribute out for it, so a list that held "(default)" is saved without that attribute and
    // reads back the same.
    if (!text || KyWide::cmp(text, BatchWizTargetClass::DefaultText) == 0) return nullptr;
    return pool.getOrAdd(text);
}

long long depthLimit(const char16_t* text)
{
    const long long value = KyWide::toLongLong(text);
    // -1 is the value that writeTargetElement leaves out of the file, so lower numbers are folded
    // into it: "-5" becomes -1, while "0" and "3" stay as they are.
    return value < -1 ? -1 : value;
}

// ---- file names that are not UTF-8 ----

std::u16string encodeNameBytes(std::u16string_view name)
{
    std::u16string out;
    out.reserve(name.size() + 8);
    for (const char16_t c : name) {
        // escapedByte gives a negative number for an ordinary character. "%" is encoded too, or a
        // name that really contains "%E9" could not be told from an encoded byte. The name "50%"
        // followed by the byte E9 becomes "50%25%E9".
        const int byte = c == u'%' ? '%' : KyPath::escapedByte(c);
        if (byte < 0)
            out.push_back(c);
        else
            out += KyWide::format(u"%%%02X", static_cast<unsigned int>(byte));
    }
    return out;
}

// The name encodeNameBytes made, or false when text is not of its making.
bool decodeNameBytes(std::u16string_view text, std::u16string& name)
{
    // On failure name is left with whatever was decoded up to that point, so callers must not use
    // it when the result is false.
    name.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            name.push_back(text[i]);
            continue;
        }
        // Two characters must follow the "%": a text ending in "%2" is refused here, before the
        // digits are looked at.
        if (i + 2 >= text.size()) return false;
        const int high = KyWide::hexValue(text[i + 1]);
        const int low = KyWide::hexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        const int byte = high << 4 | low;
        // Just the values the encoder writes are taken, 25 for "%" itself and 80 to FF for raw
        // bytes. "%41" is refused although it is well-formed hex, since the encoder would have
        // left that letter as it was.
        if (byte == '%')
            name.push_back(u'%');
        else if (byte >= 0x80)
            name.push_back(KyPath::escapeByte(static_cast<unsigned char>(byte)));
        else
            return false;
        // Skips the two digits; the loop's own step passes the "%".
        i += 2;
    }
    return true;
}

// A file name from its attribute: the byte form when it still names what the attribute shows (a
// version that does not know it may have changed the name and kept it).
const char16_t* nameValue(const KyNodeClass& element, const char16_t* attribute, std::u16string& name)
{
    const StrStore* shown = element.getAttributeValueString2(attribute, KyNodeClass::LookupSkipTagName);
    const StrStore* bytes = element.getAttributeValueString2((std::u16string(attribute) + BytesSuffix).c_str(),
                                                             KyNodeClass::LookupSkipTagName);
    // Without a usable byte form the shown attribute is the answer, and null means the attribute
    // is missing. The pointer returned may lead into the caller's name buffer, so it is good until
    // that buffer changes or goes away.
    if (!shown || !bytes || !decodeNameBytes(std::u16string_view(bytes->c_str(), bytes->length), name))
        return shown ? shown->c_str() : nullptr;
    // Rebuilds what the plain attribute must look like for this byte form. With "a%E9b" the
    // decoded name has one raw byte between the letters and the lossy copy is "a", U+FFFD, "b". If
    // the plain attribute says that, the decoded name is returned; if it says "c", the name was
    // changed since and "c" wins.
    std::u16string lossy = name;
    for (char16_t& c : lossy)
        if (KyPath::escapedByte(c) >= 0) c = u'\uFFFD';
    return lossy == std::u16string_view(shown->c_str(), shown->length) ? name.c_str() : shown->c_str();
}

// Layout text between elements is the writer's: keeping it would add to it on every save.
void dropBlankText(KyNodeClass& node)
{
    if (!node.children) return;
    // Walks from the last child down, so that taking one out cannot shift a child that is still to
    // be visited.
    for (size_t i = node.children->inarray; i > 0; --i) {
        KyNodeClass* child = node.children->at_Fast(i - 1);
        if (!child) continue;
        // Descends into nested elements as well. Comments stay even when blank, and so does text
        // with a single non-whitespace character.
        if (child->kind == KyNodeClass::KyNodeElement)
            dropBlankText(*child);
        else if ((child->kind == KyNodeClass::KyNodeText || child->kind == KyNodeClass::KyNodeMultiLineText)
                 && !(child->flags & KyNodeClass::FlagComment) && !child->hasText_NonWhitespace(0))
            node.deleteChildNode(child);
    }
}

void showInfo(const char16_t* text, const char16_t* caption, const char16_t* heading, KyTDInfo* info = nullptr)
{
    KyTaskDialogMBW(nullptr, text, caption, InfoBox, heading, info);
}

void showVersionNotices(int version, const batchwizclass2& options)
{
    // Versions below 1 show nothing here. The version stays -1 when a text list has no VERSION
    // line, and also for the oldest form, which has already shown a box of its own.
    if (version >= 1 && version <= LastOldVersion)
        showInfo(u"An old format Batch Wizard target list was loaded.\n\nIf you save the target list, then the old "
                 u"format will be automatically updated to a new format. If this is done, then you may have problems "
                 u"loading the target list into an older version of the Batch Wizard, so you may want to make a "
                 u"backup of the target list in the old format before saving it.",
                 u"Quillmark: Old Format Target List", u"Read this before you save this target list!");
    if (version >= 1 && version <= LastOldExcludeVersion) {
        // The wildcard change matters just to lists that use these strings, so an empty setting
        // brings up no box. A version 6 list that uses both settings shows three boxes in a row.
        if (options.excludestrings.length > 0)
            showInfo(u"This Batch Wizard target list uses the option to exclude certain targets based on starting "
                     u"strings. The way this option works has changed. It now supports wildcards. Please see the "
                     u"\"do not process targets matching these strings\" option in the Target List Options tab and "
                     u"change the strings accordingly (usually by adding an asterisk to the end of each string)."
                     u"\n\nSee the documentation for the Target List Options tab for more information about how "
                     u"this option works.",
                     u"Quillmark: Important Option Change", u"An important change has been made.");
        if (options.cistrings.length > 0)
            showInfo(u"This Batch Wizard target list uses the option to use case insensitive compares on certain "
                     u"targets based on starting strings. The way this option works has changed. It now supports "
                     u"wildcards. Please visit the \"targets matching these strings are case insensitive\" option in "
                     u"the Target List Options tab and change the strings accordingly (usually by adding an asterisk "
                     u"to the end of each string).\n\nSee the documentation for the Target List Options tab for more "
                     u"information about how this option works.",
                     u"Quillmark: Important Option Change", u"An important change has been made.");
    }
    if (version > CurrentVersionNumber)
        showInfo(u"A newer format Batch Wizard target list was loaded.\n\nIf you save the target list, then the "
                 u"format will be automatically downgraded to an old format. If this is done, then you may have "
                 u"problems loading the target list into a newer version of the Batch Wizard and/or you may lose "
                 u"options and settings. You may also have problems using this target list in this older version. "
                 u"Therefore you may want to make a backup of the target list in the newer format before saving it.",
                 u"Quillmark: New Format Target List", u"Read this before you save this target list!");
}

// A target of the window's list, bound to view.
std::unique_ptr<BatchWizTargetClass> newListTarget(KyBatchTargetListView* view)
{
    // The target stays in a unique_ptr until insertSorted takes it, so the early error returns of
    // the text reader free a half-read target. Calling getExtra here also means extra is there
    // when readTargetElement stores its node in it.
    auto target = std::make_unique<BatchWizTargetClass>(nullptr);
    target->getExtra().view = view;
    return target;
}

// A target read without its kind (a list written by hand or by another program) gets the kind its
// text names, as a new target does: a file named once and again in a listed folder is then one
// target of the run, and is validated as the file it is.
void giveKind(BatchWizTargetClass& target)
{
    constexpr uint32_t kinds = BatchWizTargetClass::FlagFile | BatchWizTargetClass::FlagFolder | BatchWizTargetClass::FlagURL;
    // A kind that came with the file is never overruled, and an empty text names no kind.
    if ((target.flags & kinds) || target.target.length == 0) return;
    const uint32_t given = BatchWizTargetClass::kindOfText(target.target.c_str()) & kinds;
    target.flags |= given;
    // The list keeps the flags it was read with: the kind given here is not written back.
    target.getExtra().givenKind = given;
}

// A URL target read without its web origin gets the one a new URL target has: its address, asked
// for plainly. Without it the run would download nothing and the report would call the page clean.
void giveWebOrigin(BatchWizTargetClass& target)
{
    // Depends on giveKind having run, because a URL target read without flags has no FlagURL
    // before that. An origin that was read is left alone.
    if (!(target.flags & BatchWizTargetClass::FlagURL) || target.fiecptr || target.target.length == 0) return;
    auto origin = std::make_unique<fileinfoextraclass>();
    // Unlike the given kind, this origin does reach the file: writeTargetElement writes a web
    // origin for a target that has FlagURL, whether it was read or made here.
    origin->url = target.target;
    origin->flags |= fileinfoextraclass::FlagQuiet;
    target.setWebOrigin(origin.release());
}

// ---- text forms ----

// The text form, from the line after the marker.
int readTextForm(FileStore& store, BatchWizTargetList& list, KyBatchTargetListView* view, int& version,
                 batchwizclass2& options)
{
    const unsigned long long count = store.getLineCount();
    for (unsigned long long i = 1; i < count; ++i) {
        const char16_t* line = store.getLine(i);
        if (isEmptyLine(line)) break;  // an empty line ends the file
        if (startsWith(line, TextEndMarker)) return BatchWizTargetClass::ListRead;
        const char16_t* v = nullptr;
        if ((v = valueOf(line, u"VERSION="))) {
            // The first version that is not negative wins; later VERSION lines are ignored.
            if (version < 0) version = KyWide::toLong(v);
        } else if (startsWith(line, u"<OPTIONS>")) {
            struct Key {
                const char16_t* key;
                int number;
            };
            // The numbers are the ones options.getString expects and are not in sequence, so an
            // entry must keep its own number when the table is reordered or extended.
            static const Key keys[] = {{u"HTMLREPORTFILENAME=", 1},
                                       {u"HTMLREPORTCSSFILENAME=", 2},
                                       {u"HTMLREPORTFOOTERFILENAME=", 4},
                                       {u"EXCLUDEBEGINSTRINGS=", 3},
                                       {u"CIBEGINSTRINGS=", 5}};
            bool closed = false;
            // Steps i before fetching, so on the closing line i rests on that line and the outer
            // loop goes on with the next one. Meeting an empty line or the end of the file first
            // leaves closed false, and the list is refused.
            while (!closed && ++i < count && !isEmptyLine(line = store.getLine(i))) {
                if (startsWith(line, u"</OPTIONS>")) closed = true;
                for (const Key& k : keys)
                    if ((v = valueOf(line, k.key))) options.getString(k.number).setString(v);
            }
            if (!closed) return BatchWizTargetClass::ListSectionOpen;
        } else if (startsWith(line, u"<TARGET>")) {
            auto target = newListTarget(view);
            bool closed = false;
            while (!closed && ++i < count && !isEmptyLine(line = store.getLine(i))) {
                if (startsWith(line, u"</TARGET>")) {
                    closed = true;
                } else if ((v = valueOf(line, u"ERRORS="))) {
                    target->errorCount = KyWide::toLong(v);
                } else if ((v = valueOf(line, u"WARNINGS="))) {
                    target->warningCount = KyWide::toLong(v);
                } else if ((v = valueOf(line, u"FLAGS="))) {
                    target->flags = KyWide::toULong(v);
                } else if ((v = valueOf(line, u"TARGET="))) {
                    target->setString(v, BatchWizTargetClass::StringTarget);
                } else if ((v = valueOf(line, u"FLLIMITTO="))) {
                    target->setFLLimitTo(v);
                } else if ((v = valueOf(line, u"FLEXTENSIONS="))) {
                    target->flExtensions = followText(BatchWizTargetClass::mflextensions, v);
                } else if ((v = valueOf(line, u"FLEXTNOFOLLOW="))) {
                    target->flExtensionsNoFollow = followText(BatchWizTargetClass::mflextensions_nofollow, v);
                } else if ((v = valueOf(line, u"FLMIMETYPES="))) {
                    target->flMimeTypes = followText(BatchWizTargetClass::mflmimetypes, v);
                } else if ((v = valueOf(line, u"FLDEPTHLIMIT="))) {
                    target->flDepthLimit = depthLimit(v);
                } else if (startsWith(line, u"<FIEC>")) {
                    unsigned long long next = 0;
                    fileinfoextraclass* origin = fileinfoextraclass::loadFromFileStore(store, i + 1, &next);
                    if (!origin) return BatchWizTargetClass::ListBadWebOrigin;
                    target->setWebOrigin(origin);
                    i = next - 1;
                }
            }
            if (!closed) return BatchWizTargetClass::ListSectionOpen;
            // The kind has to come first, since giveWebOrigin looks at FlagURL. Both wait for the
            // closing tag because the keys may come in any order and they need the final flags,
            // text and origin.
            giveKind(*target);
            giveWebOrigin(*target);
            BatchWizTargetClass::insertSorted(list, target.release());
        }
    }
    // Reached on an empty line or at the end of the file without the end marker. loadArrayAux then
    // throws away the targets read so far, so a truncated file does not load as a shorter list.
    return BatchWizTargetClass::ListNoEndMarker;
}

// The oldest form: "File: ", "Dir : " and "URL : " lines, from the first line.
int readOldestForm(FileStore& store, BatchWizTargetList& list)
{
    KyTDInfo info;
    info.setFooterWarning(u"If the target list is saved, then it will automatically be saved in the current format "
                          u"and may not be readable by older versions of the Batch Wizard.",
                          0);
    // Shown before a line is parsed, so the user sees this box even when the read then fails on a
    // bad line.
    showInfo(u"This target list appears to be in an old Batch Wizard target list format. Quillmark will attempt to "
             u"load the target list using the old format.",
             u"Quillmark: Old Format", u"Old file format detected.", &info);
    struct Prefix {
        const char16_t* text;
        unsigned int kind;
    };
    // Each text is six characters long, the count compared below; a new entry must keep to that
    // length.
    static const Prefix prefixes[] = {{u"File: ", 0x9}, {u"Dir : ", 0x11}, {u"URL : ", 0x21}};
    const unsigned long long count = store.getLineCount();
    for (unsigned long long i = 0; i < count; ++i) {
        const char16_t* line = store.getLine(i);
        // Empty lines are skipped in this form, whereas in the marked text form one ends the file.
        if (isEmptyLine(line)) continue;
        // The target's text starts two characters after the colon: in "Dir : /srv" the ": " is
        // found at 4 and the text starts at 6. A line without ": " fails the whole list, while one
        // that has it after another prefix adds no target and is no error.
        const long long colon = KyStuff::getStringStartIndexNoCase(line, u": ");
        if (colon < 0) return BatchWizTargetClass::ListBadOldLine;
        for (const Prefix& p : prefixes)
            if (KyWide::nicmp(line, p.text, 6) == 0)
                BatchWizardJobClass::addTarget(nullptr, &list, line + colon + 2,
                                               p.kind | BatchWizardJobClass::AddNoWindow);
    }
    return BatchWizTargetClass::ListRead;
}

// ---- XML form ----

void readTargetElement(const KyNodeClass& element, BatchWizTargetList& list, KyBatchTargetListView* view)
{
    auto target = newListTarget(view);
    // Null for a missing attribute, so the tests below leave the field as the constructor set it
    // instead of overwriting it with an empty value.
    auto value = [&](const char16_t* name) -> const char16_t* {
        const StrStore* text = element.getAttributeValueString2(name, KyNodeClass::LookupSkipTagName);
        return text ? text->c_str() : nullptr;
    };
    const char16_t* v = nullptr;
    if ((v = value(u"errors"))) target->errorCount = KyWide::toLong(v);
    if ((v = value(u"warnings"))) target->warningCount = KyWide::toLong(v);
    if ((v = value(u"flags"))) target->flags = KyWide::toULong(v);
    // One buffer serves both file names. nameValue may return a pointer into it, so each value has
    // to be handed to its setter before the next call.
    std::u16string name;
    if ((v = nameValue(element, u"target", name))) target->setString(v, BatchWizTargetClass::StringTarget);
    if ((v = value(u"dayslimit"))) target->daysLimit = KyWide::toDouble(v);
    if ((v = nameValue(element, u"fllimitto", name))) target->setFLLimitTo(v);
    if ((v = value(u"flextensions"))) target->flExtensions = followText(BatchWizTargetClass::mflextensions, v);
    if ((v = value(u"flextnofollow")))
        target->flExtensionsNoFollow = followText(BatchWizTargetClass::mflextensions_nofollow, v);
    if ((v = value(u"flmimetypes"))) target->flMimeTypes = followText(BatchWizTargetClass::mflmimetypes, v);
    if ((v = value(u"fldepthlimit"))) target->flDepthLimit = depthLimit(v);
    if (const KyNodeClass* fiec = element.getFirstChildNodeWithTagName(u"fiec", true))
        target->setWebOrigin(fileinfoextraclass::loadFromNode(fiec));
    giveKind(*target);
    giveWebOrigin(*target);
    // The whole element is kept, known attributes included; writeTargetElement copies it and then
    // replaces or removes what it knows. The blank text is dropped from this copy because the
    // element itself is const.
    target->extra->node = new KyNodeClass(element);
    dropBlankText(*target->extra->node);
    BatchWizTargetClass::insertSorted(list, target.release());
}

void writeTargetElement(const BatchWizTargetClass& target, KyNodeClass& root)
{
    const KyNodeClass* read = target.extra ? target.extra->node : nullptr;
    // Starting from the element read keeps its unknown parts but also brings back its old values.
    // Each attribute this code knows must therefore be set or removed below; one that was merely
    // skipped would be saved with the value from the last read.
    KyNodeClass* element = read ? root.addChildNodeCopy(*read) : root.addChildNode(u"target", 0);
    auto put = [&](const char16_t* name, bool write, const std::u16string& text) {
        if (write)
            element->setAttributeValue_NotRaw(name, text.c_str(), KyNodeClass::SetAddWhenMissing);
        else
            element->removeAttributeCase(name);
    };
    // Null and empty both mean that the attribute is removed.
    auto pooledText = [&](const char16_t* name, const StrStore* text) {
        put(name, text && text->length > 0, text ? std::u16string(text->c_str()) : std::u16string());
    };
    auto fileName = [&](const char16_t* name, const StrStore* text, bool always) {
        const std::u16string_view value = text ? std::u16string_view(text->c_str(), text->length) : u"";
        put(name, always || !value.empty(), std::u16string(value));
        const std::u16string bytes = std::u16string(name) + BytesSuffix;
        // The byte form is written just for names that hold raw bytes; a plain "%" does not call
        // for it. Otherwise it is removed, so that a renamed target does not carry the byte form
        // of its former name.
        if (KyPath::hasEscapedBytes(value))
            put(bytes.c_str(), true, encodeNameBytes(value));
        else
            element->removeAttributeCase(bytes.c_str());
    };
    // Takes out the bits giveKind added. A target read with flags 0 and recognised as a URL is
    // written with 0 again, and gets its kind anew at the next load.
    const uint32_t given = target.extra ? target.extra->givenKind : 0;
    put(u"flags", true, KyWide::format(u"%u", target.flags & ~given));
    fileName(u"target", &target.target, true);
    // Zero is left out; 15 significant digits let a limit such as 0.5 come out as "0.5".
    put(u"dayslimit", target.daysLimit != 0, KyWide::format(u"%.15g", target.daysLimit));
    fileName(u"fllimitto", target.flLimitTo, false);
    pooledText(u"flextensions", target.flExtensions);
    pooledText(u"flextnofollow", target.flExtensionsNoFollow);
    pooledText(u"flmimetypes", target.flMimeTypes);
    put(u"fldepthlimit", target.flDepthLimit != -1, KyWide::format(u"%I64d", target.flDepthLimit));
    // Results belong to one run: read from older lists, never written.
    element->removeAttributeCase(u"errors");
    element->removeAttributeCase(u"warnings");
    // A target that is no longer a URL loses the web origin its read element had.
    if (target.fiecptr && (target.flags & BatchWizTargetClass::FlagURL))
        target.fiecptr->saveToNode(*element->addChildNode(u"fiec", KyNodeClass::AddChildFirstOfName));
    else
        element->deleteChildNodesWithTagName(u"fiec");
}

// Moves the targets of from into to (emptied first); from keeps no targets.
void replaceTargets(BatchWizTargetList& to, BatchWizTargetList& from, KyBatchTargetListView* view)
{
    // Clears the rows and the targets of the old list, and its options as well.
    BatchWizTargetClass::resetArray(to, view);
    to.reserve(from.inarray);
    if (view) view->beginUpdate();
    for (size_t i = 0; i < from.inarray; ++i) {
        BatchWizTargetClass* target = from.items[i];
        // The slot is emptied before the target is added, so one target is never held by two lists
        // that would both free it.
        from.items[i] = nullptr;
        if (!target) continue;
        to.add(target);
        if (view) {
            // The view has to be set here as well, because targets of the oldest form were added
            // without a window.
            target->getExtra().view = view;
            view->updateListView(*target, KyBatchTargetListView::ShowAdded);
        }
    }
    if (view) view->endUpdate();
    from.inarray = 0;
}

StrStore folderOf(const StrStore& path)
{
    // Keeps the final slash: "/home/a/x.lst" gives "/home/a/", and a name without a slash gives an
    // empty folder.
    size_t end = path.length;
    while (end > 0 && path.c_str()[end - 1] != u'/')
        --end;
    StrStore folder;
    folder.setStringAndStringLength(path.c_str(), static_cast<long long>(end));
    return folder;
}

BatchWizClass* programOptions()
{
    return BatchWizClass::current();
}

void addListExtension(StrStore& name)
{
    // Looks for a dot in the last part of the path alone, so "/a.b/list" becomes "/a.b/list.lst"
    // while "/a/list.old" is left as it is.
    size_t start = name.length;
    while (start > 0 && name.c_str()[start - 1] != u'/')
        --start;
    if (!KyWide::chr(name.c_str() + start, u'.')) name << u"." << ListExtension;
}

// Asks for a list file with the desktop's dialog over the window; false when cancelled or there is
// no window.
bool askForListFile(bool save, StrStore& name)
{
    KyBatchTargetListView* view = KyGetBatchTargetListView();
    if (!view) return false;
    KyFileTypeItems types;
    BatchWizTargetClass::setFileTypeItems(types);
    StrStore folder;
    // The last folder is offered just when there is no name yet.
    if (name.length == 0 && programOptions()) folder = programOptions()->lastOpenDirectory;
    StrStore chosen;
    if (!KyBatchFileChoice::chooseFile(view->dialogOwner(), save, save ? u"Save Target List" : u"Select Target List to Open",
                                       types, name, folder, chosen))
        return false;
    name = chosen;
    // Done for opening and saving alike, before the callers test whether the file exists, so their
    // test is made on the name that will really be used. The caller's name is untouched when the
    // dialog is cancelled.
    addListExtension(name);
    return true;
}

}  // namespace

// ---- reading ----

int BatchWizTargetClass::loadArrayAuxXML(BatchWizTargetList& list, FileStore& store, KyBatchTargetListView* listView,
                                         int& version, batchwizclass2& options, ErrorStore2& errors)
{
    KyNodeClass tree;
    if (tree.loadNodeTree(store, KyNodeClass::ReadSkipDeclaration | KyNodeClass::ReadAllAsChildren) < 0) {
        if (tree.errors) errors << *tree.errors;
        // Makes sure that a failed parse leaves at least one error for the message in loadArray,
        // even when the tree recorded none.
        if (!errors.hasError()) errors.add(KyErr::BatchListNoRoot, u"the XML form of the list cannot be read");
        return -1;
    }
    KyNodeClass* root = tree.getFirstChildNodeWithTagName(RootName, true);
    if (!root) {
        errors.add(KyErr::BatchListNoRoot, (StrStore(u"can't find \"") << RootName << u"\" tag").c_str());
        return -3;
    }
    version = root->getAttributeValueInt(u"version", KyNodeClass::LookupSkipTagName);
    // What this version does not know of the list element is kept and written back: the element
    // with its attributes, and its children other than the options and the targets.
    PointerArrayManagerT<KyNodeClass>* children = root->children;
    // Takes the children off for the length of the copy, so that the copy gets the element and its
    // attributes without duplicating every target. They must be put back right after it, because
    // the rest of the method reads the options and the targets through root.
    root->children = nullptr;
    auto kept = std::make_unique<KyNodeClass>(*root);
    root->children = children;
    for (size_t i = 0; children && i < children->inarray; ++i) {
        const KyNodeClass* child = children->at_Fast(i);
        if (child && !isElementNamed(child, u"options") && !isElementNamed(child, u"target"))
            kept->addChildNodeCopy(*child);
    }
    dropBlankText(*kept);
    if (const KyNodeClass* element = root->getFirstChildNodeWithTagName(u"options", true)) {
        KyNodeClass copy(*element);
        dropBlankText(copy);
        options.loadFromNode(copy);
    }
    // The options own this node. It is set after loadFromNode, and from there it travels with the
    // options into batch2, where saveArray finds it.
    delete options.listnode;
    options.listnode = kept.release();
    for (size_t i = 0; root->children && i < root->children->inarray; ++i) {
        const KyNodeClass* child = root->children->at_Fast(i);
        if (isElementNamed(child, u"target")) readTargetElement(*child, list, listView);
    }
    return 0;
}

int BatchWizTargetClass::loadArrayAux(BatchWizTargetList& list, const StrStore& fileName,
                                      KyBatchTargetListView* listView, ErrorStore2& errors)
{
    errors.reset();
    FileStore store;
    if (store.loadFileEx(fileName.c_str(), u"rb", -1, FileStore::LoadFindDeclaration) != FileStore::LoadSucceeded) {
        if (store.errorRecord) errors << *store.errorRecord;
        return ListUnreadable;
    }
    // Read into a list of our own: a list that cannot be read changes nothing.
    BatchWizTargetList read(true);
    batchwizclass2 options;
    int version = -1;
    int result = ListRead;
    if (store.looksLikeXML()) {
        result = loadArrayAuxXML(read, store, listView, version, options, errors) < 0 ? ListBadXML : ListRead;
    } else {
        // The search for a text form ends at the first empty line, so a file that starts with one
        // is refused. Other unknown lines before the marker are passed over.
        result = ListNoMarker;
        const unsigned long long count = store.getLineCount();
        for (unsigned long long i = 0; i < count; ++i) {
            const char16_t* line = store.getLine(i);
            if (isEmptyLine(line)) break;
            if (startsWith(line, TextMarker)) {
                result = readTextForm(store, read, listView, version, options);
                break;
            }
            if (KyWide::nicmp(line, u"File: ", 6) == 0 || KyWide::nicmp(line, u"URL : ", 6) == 0
                || KyWide::nicmp(line, u"Dir : ", 6) == 0) {
                result = readOldestForm(store, read);
                break;
            }
        }
    }
    if (result != ListRead) {
        resetArray(read, nullptr);
        return result;
    }
    // Comes after the result check, so a refused list shows no version notices, and uses the local
    // options, since batch2 still holds those of the previous list.
    showVersionNotices(version, options);
    replaceTargets(list, read, listView);
    list.setSaved(true);
    // The old options object is gone after this, so a pointer to it must not be kept across a
    // load. The oldest form carries no options, and loading one puts a default set here.
    delete BatchWizClass::batch2;
    BatchWizClass::batch2 = new batchwizclass2(options);
    return ListRead;
}

int BatchWizTargetClass::loadArray(BatchWizTargetList& list, StrStore& fileName, KyBatchTargetListView* listView,
                                   unsigned int bits)
{
    // Works on a copy, so that a cancelled dialog or a failed read leaves the caller's file name
    // as it was.
    StrStore name(fileName);
    if ((bits & ListAskWhenEmpty) && name.length == 0) bits |= ListAsk;
    if (bits & ListAsk) {
        // A cancelled dialog and a chosen file that does not exist both return 1. The existence
        // test applies to the dialog's answer; a name passed in goes straight to loadArrayAux,
        // whose failure is reported below.
        if (!askForListFile(false, name)) return 1;
        if (!KyPath::fileExists(name.c_str())) {
            StrStore text(u"Cannot open the file \"");
            text << name << u"\".\n\nThe file may not exist.";
            KyTaskDialogMBW(nullptr, text.c_str(), u"Quillmark: Cannot Open Target List", ErrorBox,
                            u"Can't open file.");
            return 1;
        }
    }
    ErrorStore2 errors;
    const int result = loadArrayAux(list, name, listView, errors);
    if (result != ListRead) {
        StrStore text(u"An error occurred trying to open the target list \"");
        text << name
             << u"\".\n\nThe file may no longer exist, may not be a target list, or may be in a format for a newer "
                u"version.";
        if (errors.hasError()) text << u" Error(s): " << errors;
        KyTaskDialogMBW(nullptr, text.c_str(), u"Quillmark: Cannot Open Target List", ErrorBox,
                        u"Can't open the target list.");
        return result;
    }
    fileName = name;
    if (BatchWizClass* options = programOptions()) options->lastOpenDirectory = folderOf(name);
    list.setSaved(true);
    return 0;
}

// ---- writing ----

int BatchWizTargetClass::saveArray(BatchWizTargetList& list, StrStore& fileName, unsigned int bits)
{
    StrStore name(fileName);
    if ((bits & ListAskWhenEmpty) && name.length == 0) bits |= ListAsk;
    if (bits & ListAsk) {
        if (!askForListFile(true, name)) return 1;
        // Paths are case-sensitive: only the very same name is the list's own file.
        if (KyWide::cmp(name.c_str(), fileName.c_str()) != 0 && KyPath::fileExists(name.c_str())) {
            StrStore text(u"File \"");
            text << name << u"\" already exists. Overwrite?";
            if (KyTaskDialogMBW(nullptr, text.c_str(), u"Quillmark: File Already Exists", MB_YESNO | MB_ICONQUESTION,
                                u"File already exists.")
                != IDYES)
                return 1;
        }
    }
    // Nothing but XML is written, so a call without ListWriteXML fails just as one without a name
    // does. Unlike loadArray, this method shows no box for -1 or -2; telling the user is left to
    // the caller.
    if (name.length == 0) return -1;
    if (!(bits & ListWriteXML)) return -1;
    // Must run before batch2 is read below, so that what it changes there goes into this file.
    if (KyBatchTargetListView* view = KyGetBatchTargetListView()) view->updateOptions();

    KyNodeClass document;
    const batchwizclass2 defaults;
    const batchwizclass2& options = BatchWizClass::batch2 ? *BatchWizClass::batch2 : defaults;
    KyNodeClass* root = nullptr;
    if (options.listnode) {
        // The element read, with its attributes; its unknown children follow the targets.
        KyNodeClass shell(*options.listnode);
        // The unknown children are added after the targets further down. Left in the shell, they
        // would be copied into the root here and then written a second time.
        delete shell.children;
        shell.children = nullptr;
        root = document.addChildNodeCopy(shell);
    } else {
        root = document.addChildNode(RootName, 0);
    }
    // Replaces the version that was read: a list loaded as 5 or as 9 is written as 8.
    root->setAttributeValue_NotRaw(u"version", CurrentVersion, KyNodeClass::SetAddWhenMissing);
    try {
        if (options.saveToNode(*root) != 0) return -2;
        for (size_t i = 0; i < list.inarray; ++i)
            if (const BatchWizTargetClass* target = list.items[i]) writeTargetElement(*target, *root);
        for (size_t i = 0; options.listnode && options.listnode->children && i < options.listnode->children->inarray;
             ++i)
            if (const KyNodeClass* child = options.listnode->children->at_Fast(i)) root->addChildNodeCopy(*child);
    } catch (const KySecretsError&) {
        // A credential that cannot be protected is not written in the clear: nothing is written.
        return -2;
    }
    // The tree is complete by now, so the earlier failures return before the file is touched.
    // 65001 is the UTF-8 code page and goes with the declaration asked for. When printing fails,
    // the caller's name and the list's saved mark stay unchanged.
    if (document.printNodeTreeCodePage(name, 65001, 0, 0, KyNodeClass::PrintUtf8Declaration) != 0) return -2;
    fileName = name;
    list.setSaved(true);
    return 0;
}

void BatchWizTargetClass::resetArray(BatchWizTargetList& list, KyBatchTargetListView* listView)
{
    if (listView) listView->beginUpdate();
    list.clear();
    delete list.options;
    // Set to null so that a second reset does not delete the options twice.
    list.options = nullptr;
    if (listView) listView->endUpdate();
}

void BatchWizTargetClass::clearStuffStatic(BatchWizTargetList& list)
{
    for (size_t i = 0; i < list.inarray; ++i) {
        BatchWizTargetClass* target = list.items[i];
        if (!target || !target->extra) continue;
        // Removing the row needs both the item and the view, so the two pointers are cleared
        // afterwards. The targets themselves stay in the list, merely detached from the window.
        if (target->extra->item && target->extra->view)
            target->extra->view->updateListView(*target, KyBatchTargetListView::RemoveRow);
        target->extra->item = nullptr;
        target->extra->view = nullptr;
    }
}

void BatchWizTargetClass::setFileTypeItems(KyFileTypeItems& dialog)
{
    // Left empty because addListExtension adds the extension after the dialog closes.
    dialog.defaultExtension.setString(u"");
    dialog.names[0].setString(u"Batch Wizard Target List (*.lst)");
    dialog.masks[0].setString(u"*.lst");
    dialog.names[1].setString(u"All Files (*.*)");
    dialog.masks[1].setString(u"*.*");
    // Must match the number of name and mask pairs filled in above; selected is a zero-based index
    // into them.
    dialog.count = 2;
    dialog.selected = 0;
}
