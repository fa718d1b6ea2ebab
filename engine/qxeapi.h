/* The validator engine's C interface: the 60 entry points that both programs bind by name, and
 * the engine's vocabulary (handle kinds, failure results, option ids, their bits and values).
 *
 * Handles are signed 64-bit (0 and above valid, negative = none or failure), option ids are 32-bit,
 * texts are null-terminated UTF-16. Texts returned by the engine are engine-owned and stay valid
 * until the next engine call on the same thread; callers copy them at once. No entry point lets a
 * C++ exception out: one thrown inside a call gives that call's failure result (QXEFailBadHandle,
 * or null for a text or object).
 *
 * The programs never link the engine: they load it with dlopen and fill the slots of
 * core/QXEBinding.h. Only the engine's own sources define QXE_ENGINE_IMPLEMENTATION and see the
 * function declarations; everybody else sees the pointer types and the name table.
 */
#ifndef QXEAPI_H
#define QXEAPI_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------------------
 * The engine's vocabulary: handle kinds, failure results, option ids (grouped by thousands) and
 * the bits and values that go with them. Callers and the engine use these names, never the bare
 * numbers; the numbers are the engine's and never change.
 */

/* Handle kinds of QXEGetNewHandle; QXERunJob makes the results handles. */
enum QXEHandleKind {
    QXEKindEditorConfiguration = 1,        /* the editor's configuration */
    QXEKindJob = 2,                        /* one validation or tool run */
    QXEKindCommandLineConfiguration = 9,   /* qmvcmd's configuration */
    QXEKindBatchWizardConfiguration = 33   /* the Batch Wizard's, read from an options file (7115) */
};

/* Modes of QXEFreeHandle. */
enum QXEFreeMode {
    QXEFreeOne = 0,   /* frees the handle given */
    QXEFreeAll = 1    /* with handle 0: frees every handle (before the library is unloaded) */
};

/* Failure results of the integer entry points (text entry points return null instead). */
enum QXEFailure {
    QXEFailBadHandle = -1,   /* no such handle, or one of the wrong kind */
    QXEFailBadId = -2,       /* an id or value the engine does not take */
    QXEFailRun = -3,         /* a run or a file failed; job text 8007 says why */
    QXEFailStopped = -10,    /* QXERunJob during a forced stop (QXEControlForcedStop) */
    QXEFailReported = -20    /* QXERunJob: a failure the engine has shown itself; never returned here */
};

/* Id groups: the first id of each thousand. Any id of a group can be stored on an object of that
 * kind and read back; an id of another group is refused. */
enum QXEIdGroup {
    QXEGroupConfigWords = 1000,       /* configuration flag words */
    QXEGroupJobWords = 2000,          /* job flag words */
    QXEGroupResultWords = 3000,       /* result flag words */
    QXEGroupConfigIntegers = 4000,    /* configuration integers */
    QXEGroupJobIntegers = 5000,       /* job integers */
    QXEGroupResultIntegers = 6000,    /* result integers */
    QXEGroupConfigTexts = 7000,       /* configuration texts */
    QXEGroupJobTexts = 8000,          /* job texts */
    QXEGroupResultTexts = 9000,       /* result texts */
    QXEGroupGlobalIntegers = 16000,   /* global integers (QXEGetInteger3EZ, QXESetInteger3) */
    QXEGroupGlobalTexts = 17000,      /* global texts (QXEGetString3W, QXESetString3W) */
    QXEGroupGlobalWords = 26000,      /* global flag words (QXEGetFlag2, QXESetFlag2) */
    QXEGroupSize = 1000               /* ids per group */
};

/* ---- Job flag words (2000s) and their bits ---- */
enum QXEJobWord {
    QXEJobWordOptions = 2000,          /* QXEJobOption bits */
    QXEJobWordReport = 2002,           /* QXEJobReport bits */
    QXEJobWordByteOrderMark = 2003     /* QXEByteOrderMark bits: the memory source had a mark */
};

/* Bits of word 2000. An option pair is two bits: the first says the second one's value counts. */
enum QXEJobOption {
    QXEJobOptDefaultRun = 0x1,         /* qmvcmd's usual run; -V, a plain document and -E bit 0x1 leave it off */
    QXEJobOptWriteResults = 0x2,       /* results are written: a tool's output replaces its source file */
    QXEJobOptInCommandFile = 0x4,      /* the job comes from a command file */
    QXEJobOptShowResults = 0x8,        /* cleared when nobody sees a results window (FastCGI, standard output) */
    QXEJobOptSourceIsFile = 0x10,      /* the document is a file */
    QXEJobPairASet = 0x20,             /* option pair A given (-V command: 1, -E: 0) */
    QXEJobPairAValue = 0x40,           /* option pair A's value */
    QXEJobPairBSet = 0x80,             /* option pair B given (-V command: 0, -E: 1) */
    QXEJobPairBValue = 0x100,          /* option pair B's value */
    QXEJobPairCSet = 0x200,            /* option pair C given (-E: 1) */
    QXEJobPairCValue = 0x400,          /* option pair C's value */
    QXEJobOptFileTool = 0x800,         /* with 0x2 and 0x10: the editor's tool or validation of a file */
    QXEJobOptNoDialogs = 0x1000,       /* the engine must not show dialogs */
    QXEJobOptEditorLines = 0x2000,     /* the editor sent the document's lines */
    QXEJobOptEditorRun = 0x4000,       /* an editor validation */
    QXEJobOptEditorResults = 0x8000,   /* the editor keeps the results */
    QXEJobOptBatchRun = 0x10000,       /* a Batch Wizard target's job; stored */
    QXEJobOptEditorOption = 0x40000,   /* the editor's option, on unless its caller turns it off */
    QXEJobOptShowProgress = 0x20000,   /* show progress; -E bit 0x40 and FastCGI requests clear it */
    QXEJobPairXSet = 0x1000000,        /* option pair X given (-X n) */
    QXEJobPairXValue = 0x2000000,      /* option pair X's value */
    QXEJobOptUnicodeSource = 0x800000, /* the editor's document was read in a Unicode code page */
    QXEJobOptLeadingV0 = 0x20000000,   /* a leading "-V0" was given */
    QXEJobOptCallerOption = 0x40000000 /* -E bit 0x20 and FastCGI requests set it */
};

/* Bits of word 2002. */
enum QXEJobReport {
    QXEJobReportToStdout = 0x1,        /* the report goes to standard output (not in FastCGI mode) */
    QXEJobReportNotifyA = 0x2,         /* -E bit 0x4 */
    QXEJobReportNotifyB = 0x4,         /* -E bit 0x8, or the report goes to standard output */
    QXEJobReportNotifyC = 0x8,         /* -E bit 0x10 */
    QXEJobReportCallerFlag = 0x20,     /* the editor's Validate command asked for it */
    QXEJobReportLineCharColumn = 0x40, /* Batch Wizard reports: one "line:char" column; stored */
    QXEJobReportCombineSimilar = 0x80, /* Batch Wizard reports: similar messages combined; stored */
    QXEJobReportNotifyText = 0x100,    /* -E bit 0x80: job text 8012 holds the notification text */
    QXEJobReportSelection = 0x200,     /* only the selected text was sent */
    QXEJobReportBrowserSource = 0x400  /* the document is the browser's source */
};

/* Bits of word 2003 and of job integer 5013: the source had a byte-order mark. */
enum QXEByteOrderMark {
    QXEMarkUtf8 = 0x1,
    QXEMarkUtf16BigEndian = 0x2,
    QXEMarkUtf16LittleEndian = 0x4,
    QXEMarkNone = 0x8,                 /* word 2003 only: the memory source had no mark */
    QXEMarkWebRequestFlag = 0x100      /* word 2003 only: the document's web request asked for it */
};

/* ---- Job integers (5000s) and their values ---- */
enum QXEJobInteger {
    QXEJobIntSource = 5000,            /* QXESourceKind; otherwise memory when lines were sent */
    QXEJobIntType = 5001,              /* QXEJobType (default QXEJobTypeValidate) */
    QXEJobIntSourceOption = 5003,      /* 0 with a memory source; stored, not acted on */
    QXEJobIntMode = 5004,              /* QXEValidationMode */
    QXEJobIntCodePage = 5008,          /* the source's code page (-1 not given) */
    QXEJobIntTrimmed = 5009,           /* set to 1 when a processed Batch Wizard target is trimmed */
    QXEJobIntLineEnds = 5011,          /* the editor's line-end type of the lines sent (3); stored */
    QXEJobIntByteOrderMark = 5013,     /* QXEByteOrderMark bits */
    QXEJobIntLeadingLines = 5014,      /* blank lines sent ahead of a selection; stored */
    QXEJobIntConvertCodePage = 5015,   /* Convert: the code page written (65001 (also 0), 1200, 1201, 1252, 28591) */
    QXEJobIntConvertByteOrderMark = 5016, /* Convert: 1 writes a byte-order mark (UTF-8, UTF-16) */
    QXEJobIntConvertLineEnds = 5017    /* Convert: the line ends written (QXEConvertLineEnd) */
};

enum QXESourceKind {
    QXESourceFile = 1,                 /* the file named by 8000, even when lines were sent */
    QXESourceMemory = 2                /* the lines sent with 8002 */
};

/* Job types (5001). A tool's job type is its tool id (names: QXEGetString6W(QXEToolNames, id)). */
enum QXEJobType {
    QXEJobTypeLowercase = 1,           /* tool: element and attribute names in lower case */
    QXEJobTypeUppercase = 2,           /* tool: ... in upper case */
    QXEJobTypeStrip = 3,               /* tool: markup, comments, scripts and styles removed */
    QXEJobTypeTemplate = 4,            /* tool: apply templates */
    QXEJobTypeConvert = 5,             /* tool: to UTF-8 without mark, line feeds */
    QXEJobTypeValidate = 6,            /* HTML validation */
    QXEJobTypeLinkCheck = 7,           /* link check */
    QXEJobTypeLinksOnly = 8,           /* validation for the links, without messages */
    QXEJobTypeSpelling = 9,            /* spelling check through the editor's callback */
    QXEJobTypeCss = 10,                /* CSS check */
    QXEJobTypeQuote = 11,              /* tool: unquoted attribute values quoted */
    QXEJobTypeTidyAsk = 12,            /* tool: HTML Tidy with its dialog */
    QXEJobTypeTidy = 13,               /* tool: HTML Tidy */
    QXEJobTypeJavaScript = 14,         /* JavaScript check */
    QXEJobTypeMapLinks = 16,           /* tool: relative links made absolute */
    QXEJobTypeJson = 19,               /* JSON check */
    QXEJobTypeJsonVariant = 20,        /* JSON check of the editor's document kind 39 */
    QXEJobTypeJsonLines = 21,          /* JSON Lines check */
    QXEJobTypeNdjson = 22              /* NDJSON check */
};

/* Validation modes (5004); their names are configuration texts 11000. */
enum QXEValidationMode {
    QXEModeFull = 0,
    QXEModeErrorsWarnings = 1,
    QXEModeErrorsOnly = 2,
    QXEModeAccessibility = 3
};

/* ---- Configuration flag words (1000s) and their bits ---- */
enum QXEConfigWord {
    QXEConfigWordNetwork = 1004,       /* network options */
    QXEConfigWordLogging = 1006,       /* logging options */
    QXEConfigWordExtended = 1001,      /* message group: extended messages */
    QXEConfigWordAccessibility = 1021, /* message group: accessibility checks */
    QXEConfigWordCSS = 1022,           /* message group: CSS syntax checks */
    QXEConfigWordTidyMessages = 1029,  /* message group: HTML Tidy's messages */
    QXEConfigWordNsgmls = 1030,        /* message group: nsgmls messages */
    QXEConfigWordPHP = 1031,           /* message group: PHP syntax messages */
    QXEConfigWordJavaScriptLint = 1032, /* message group: JavaScript Lint messages */
    QXEConfigWordSEO = 1034,           /* message group: SEO messages */
    QXEConfigWordJSLint = 1037,        /* message group: JSLint messages */
    QXEConfigWordMobile = 1040,        /* message group: mobile messages */
    QXEConfigWordJSHint = 1042,        /* message group: JSHint messages */
    QXEConfigWordSecurity = 1045,      /* message group: security messages */
    QXEConfigWordSpelling = 1035,      /* spell check options: bit 0x20 report repeated words */
    QXEConfigWordScriptPermissions = 1039, /* user-function scripts: bit 0x1 file and process functions may act */
    QXEConfigWordDropFiles = 1003,     /* dropped files: bit 0x1 no pause between validations */
    QXEConfigWordTagNameFlags = 1007   /* tag-name program flags: the bit argument is the flag's number */
};

enum QXEConfigBit {
    QXEConfigOffline = 0x20000,        /* word 1004: offline mode */
    QXEConfigLoggingOn = 0x8,          /* word 1006: logging enabled */
    QXEConfigTidyMessagesOn = 0x1,     /* word 1029: HTML Tidy's messages reported */
    QXEConfigGroupOn = 0x1,            /* words 1022, 1030, 1031, 1037, 1042: the group is reported */
    QXEConfigExtendedOn = 0x200,       /* word 1001 */
    QXEConfigAccessibilityOn = 0x100000, /* word 1021 */
    QXEConfigJavaScriptLintOn = 0x10000, /* word 1032 */
    QXEConfigSEOOn = 0x20000,          /* word 1034 */
    QXEConfigMobileOn = 0x10000,       /* word 1040 */
    QXEConfigSecurityOn = 0x10000,     /* word 1045 */
    QXEConfigDropNoPause = 0x1         /* word 1003 */
};

/* ---- Configuration integers (4000s) ---- */
enum QXEConfigInteger {
    QXEConfigIntProxyMode = 4003,            /* QXEProxyMode bits; 0 no proxy */
    QXEConfigIntModeCount = 4005,            /* number of validation modes (read only) */
    QXEConfigIntLinksOnlyOffered = 4006,     /* bit 0: the links-only job type is offered */
    QXEConfigIntMessageIdsSound = 4008,      /* 1: the message-id configuration is sound */
    QXEConfigIntFastResponseMs = 4017,       /* fast response-time limit of links, ms */
    QXEConfigIntSlowResponseMs = 4018,       /* slow response-time limit of links, ms */
    QXEConfigIntLinkThreads = 4019,          /* link-check threads at most (0: QXELinkThreadsDefault) */
    QXEConfigIntMaxErrors = 4020,            /* most errors reported per document */
    QXEConfigIntReportDupTitles = 4101,      /* Batch Wizard: report duplicate page titles */
    QXEConfigIntReportDupDescriptions = 4102 /* Batch Wizard: report duplicate meta descriptions */
};

enum QXEProxyMode {
    QXEProxyManual = 0x1,   /* the proxy of texts 7002/7003 (user 7006, password 7007) */
    QXEProxySystem = 0x4    /* the system's proxy settings */
};

/* ---- Configuration texts (7000s) ---- */
enum QXEConfigText {
    QXEConfigTextFile = 7000,          /* the configuration file */
    QXEConfigTextVersion = 7001,       /* the configuration version (read only) */
    QXEConfigTextProxyHost = 7002,     /* proxy host */
    QXEConfigTextProxyPort = 7003,     /* proxy port */
    QXEConfigTextProxyUser = 7006,     /* proxy user name */
    QXEConfigTextProxyPassword = 7007, /* proxy password */
    QXEConfigTextTimeFormat = 7013,    /* time-format picture ("hh:nn:ss") */
    QXEConfigTextDateFormat = 7014,    /* date-format picture ("yyyy-mm-dd") */
    QXEConfigTextName = 7091,          /* the configuration's name ("QXEEditor" ...) */
    QXEConfigTextTidyProfile = 7092,   /* name of the current Tidy profile */
    QXEConfigTextImportOptions = 7114, /* imports an engine options file (.veo) into the configuration */
    QXEConfigTextOptionsFile = 7115,   /* Batch Wizard: the options file loaded instead of 7000 */
    QXEConfigTextLogFile = 7008,       /* the validation log file */
    QXEConfigTextLinkCheckerFile = 7073, /* the link checker's configuration file */
    QXEConfigTextTidyProfilesFile = 7080, /* the Tidy profiles file */
    QXEConfigTextPathMappings = 7120,  /* path mappings, one a line: "<local folder>|<address>" */
    QXEConfigTextLinkHostConnections = 7121 /* link checks to the user's own hosts, one a line: "<host>[:<port>] <connections>"
                                           (1 to QXELinkConnectionsPerHostMost; other hosts: QXELinkConnectionsPerHost) */
};

/* Operations of QXEHTMLConfiguration. */
enum QXEConfigOperation {
    QXEConfigOpLoad = 1,                     /* load the configuration file (7000) */
    QXEConfigOpSaveAs = 16,                  /* save under another name (a dialog) */
    QXEConfigOpSave = 32,                    /* save */
    QXEConfigOpLoadChosen = 128,             /* load a file the user chooses (a dialog), kept as 7000 from then
                                                on; nobody to ask: 7000 loaded again */
    QXEConfigOpExitCheck = 256,              /* before exit: save unsaved changes; 1 = cancel the exit */
    QXEConfigOpExport = 32768,               /* export (a dialog) */
    QXEConfigOpImport = 65536,               /* import (a dialog) */
    QXEConfigOpReloadTidyProfiles = 0x200000 /* reload the Tidy profiles */
};

/* Answers of QXEHTMLConfiguration with QXEConfigOpExitCheck. */
enum QXEExitCheck {
    QXEExitAllowed = 0,                      /* the program may exit */
    QXEExitCancelled = 1                     /* the exit is cancelled: the configuration stays open */
};

/* Line ends the Convert tool writes (QXEJobIntConvertLineEnds). */
enum QXEConvertLineEnd {
    QXELineEndLf = 0,                  /* "\n" (the default) */
    QXELineEndCrLf = 1,                /* "\r\n" */
    QXELineEndCr = 2                   /* "\r" */
};

/* Indexed configuration values: QXEGetInteger2EZ / QXESetInteger2 by message id, and
 * QXEGetString2W by index. */
enum QXEConfigIndexed {
    QXEConfigMessageType = 13000,      /* message id -> its type (QXEMessageTypeValue; QXETypeDefault) */
    QXEConfigMessageEnabled = 13001,   /* message id -> 0 disabled, 1 enabled */
    QXEConfigModeName = 11000,         /* name of validation mode i (from 0) */
    QXEConfigTidyProfileName = 11002,  /* name of Tidy profile i */
    QXEConfigTidyProfileHint = 11003,  /* hint of Tidy profile i */
    QXEConfigTagFlagText = 11004       /* description of tag-name program flag i */
};

/* Per-name configuration queries (QXEGetInteger4EZW, QXESetInteger4W), 21003 to 21012. */
enum QXENameQuery {
    QXENameHasEndTag = 21003,          /* 1: a known element with an end tag */
    QXENameTextEnabled = 21004,        /* 0: messages with exactly this text are disabled */
    QXENameCssProperty = 21006,        /* non-zero: a CSS property */
    QXENameKnownElement = 21007,       /* 1: a known element */
    QXENameBeforeColon = 21008,        /* non-zero: another known name used before a colon */
    QXENameFunction = 21010,           /* non-zero: a known function */
    QXENameAriaAttribute = 21012,      /* non-zero: a known ARIA attribute */
    QXENameModeIndex = 21011,          /* the validation mode of that name, -1 when unknown */
    QXENameQueryFirst = 21003,         /* the range of per-name queries */
    QXENameQueryLast = 21012
};

/* ---- Job texts (8000s) ---- */
enum QXEJobText {
    QXEJobTextFile = 8000,             /* the document's file, or the job's label ("Not Available") */
    QXEJobTextOutputFile = 8001,       /* file that receives the report */
    QXEJobTextAppendLines = 8002,      /* appends one or more lines to the memory source */
    QXEJobTextAddress = 8004,          /* the web address of the document */
    QXEJobTextOptionsFile = 8005,      /* engine options file for this job (-veofile) */
    QXEJobTextCharset = 8006,          /* the charset a web document was served with */
    QXEJobTextLastError = 8007,        /* why the last run failed (read only) */
    QXEJobTextContentType = 8008,      /* the Content-Type a web document was served with */
    QXEJobTextHeaderLine = 8009,       /* appends one response header line of a web document */
    QXEJobTextNotification = 8012      /* notification text (with QXEJobReportNotifyText) */
};

enum QXEJobIndexed {
    QXEJobSourceLine = 10000           /* QXEGetString2W: source line i (from 0), of memory or file */
};

/* ---- Results: flag words (3000s), integers (6000s), texts (9000s) ---- */
enum QXEResultWord {
    QXEResultWordTool = 3000,          /* QXEResultNoOutput, QXEResultUnchanged */
    QXEResultWordStatus = 3001,        /* QXEResultFailed */
    QXEResultWordFlags = 3002          /* QXEResultPhpSyntax */
};

enum QXEResultBit {
    QXEResultNoOutput = 0x1,           /* word 3000: the tool made no output */
    QXEResultFailed = 0x2,             /* word 3001: the job reported an error (8007 says which) */
    QXEResultUnchanged = 0x10,         /* word 3000: the tool changed nothing */
    QXEResultPhpSyntax = 0x20          /* word 3002: the PHP group could not check the page's PHP (no php program) */
};

enum QXEResultInteger {
    QXEResultIntErrors = 6000,         /* messages of type error */
    QXEResultIntWarnings = 6001,       /* messages of type warning */
    QXEResultIntLines = 6002,          /* lines of the report or of the tool's output (12000) */
    QXEResultIntMessages = 6003,       /* all messages */
    QXEResultIntStructureLines = 6004, /* lines of the document's outline (12002) */
    QXEResultIntCountTags = 6005,      /* set to 1 before the tag counts are read */
    QXEResultIntTagEntries = 6006,     /* tag-count entries (12003, 15006 ...) */
    QXEResultIntTypeMessages = 6007,   /* messages of type message */
    QXEResultIntComments = 6008,       /* messages of type comment */
    QXEResultIntWordsChecked = 6009,   /* spelling: words checked */
    QXEResultIntWordsRefused = 6020,   /* spelling: words refused */
    QXEResultIntTrimmed = 6021,        /* set to 1 when a processed Batch Wizard target is trimmed */
    QXEResultIntCodePage = 6023,       /* code page of the source, or of a tool's output */
    QXEResultIntByteOrderMark = 6024   /* 1: the output has a byte-order mark */
};

enum QXEResultText {
    QXEResultTextLinkBase = 9004,      /* base address for QXEAbsoluteLink, set by the caller */
    QXEResultTextNote = 9005,          /* a note shown under messages with QXEMessageResultNote */
    QXEResultTextLinkProblem = 9006    /* why QXEAbsoluteLink gave an empty text */
};

/* Indexed result texts (QXEGetString2W; null past the last). */
enum QXEResultLine {
    QXEResultLineOutput = 12000,       /* line i (from 0) of the report or of the tool's output */
    QXEResultLineStructure = 12002,    /* line i of the document's outline */
    QXEResultLineXml = 12005,          /* line i of the result as XML */
    QXEResultLineCsv = 12007           /* line i of the result as CSV */
};

/* ---- Message fields: integers (15000s, QXEGetInteger2EZ) and texts (12000s, QXEGetString2W) of
 * message i (from 1) of a result ---- */
enum QXEMessageField {
    QXEMessageType = 15000,            /* QXEMessageTypeValue */
    QXEMessageLine = 15001,            /* line, from 1; 0 none (settable: moves the message) */
    QXEMessageCharacter = 15002,       /* character in UTF-16 units, from 1; 0 none */
    QXEMessageSpan = 15003,            /* length of what it points at; 0 none */
    QXEMessageFlags = 15013,           /* QXEMessageFlag bits */
    QXEMessageId = 15015,              /* the message's id */
    QXEMessageRepeats = 15018,         /* how often it was repeated after the first time (0: once) */
    QXEMessageEndLine = 15020,         /* line where what it points at ends, from 1; 0 not known */
    QXEMessageEndCharacter = 15021,    /* character after that end in UTF-16 units, from 1; 0 not known */
    QXEMessageText = 12001,            /* the text */
    QXEMessageCategory = 12004,        /* the category's text, empty for none */
    QXEMessageExactText = 12006,       /* the text for exact-text matching */
    QXEMessageByText = 12008,          /* by-message text */
    QXEMessageRule = 12010,            /* the rule's stable id ("html.attr.missing-required", "wcag.1.1.1") */
    QXEMessageGroup = 12011            /* the message group's switch name ("accessibility", "css", "seo" ...); empty: none */
};

/* Ids (QXEMessageId) of the engine's own messages beside libtidy's codes. */
enum QXEEngineMessageId {
    QXEMessageIdDeclaredUtf8 = 10001,  /* the meta element declares UTF-8; the bytes are not */
    QXEMessageIdBytesNotUtf8 = 10002,  /* a place of bytes that are not UTF-8, read as Windows-1252 */
    QXEMessageIdUndecodable = 10003,   /* a place of bytes that are no character of the encoding read */
    QXEMessageIdContradicted = 10004,  /* a declaration the byte-order mark or the bytes contradict */
    QXEMessageIdUnknownEncoding = 10005, /* a declared encoding no browser knows */
    QXEMessageIdLegacyEncoding = 10006,  /* a meta element declaring an encoding other than UTF-8 */
    QXEMessageIdNulCharacter = 10007,  /* a place of a NUL character */
    QXEMessageIdObsoleteDoctype = 10008, /* a document type declaration other than <!DOCTYPE html> */
    QXEMessageIdNoSpaceBetweenAttributes = 10009, /* an attribute straight after a quoted value */
    QXEMessageIdHeadingSkipsLevel = 10010, /* a heading more than one level below the one before */
    QXEMessageIdBadRole = 10011,       /* a role that is no ARIA role, or on an element that takes none */
    QXEMessageIdStrayParagraphEnd = 10012, /* a </p> with no paragraph open */
    QXEMessageIdParseError = 10013,    /* a parse error of the standard's parsing algorithm */
    QXEMessageIdContentModel = 10014,  /* an element where the standard's content models allow none */
    QXEMessageIdBadAttributeValue = 10015, /* a value that is not of its attribute's syntax */
    QXEMessageIdMissingAttribute = 10016, /* a required attribute left out */
    QXEMessageIdIdReference = 10017,   /* an attribute naming an id the page does not have */
    QXEMessageIdDuplicateId = 10018,   /* an id given before in the page */
    QXEMessageIdObsolete = 10019,      /* an element or attribute the standard makes obsolete */
    QXEMessageIdUnknownElement = 10020, /* an element HTML does not have (not a custom element) */
    QXEMessageIdUnknownAttribute = 10021, /* an attribute its element does not take */
    QXEMessageIdRedundantRole = 10022, /* a role an element has of itself (a warning) */
    QXEMessageIdObsoleteButConforming = 10023, /* an obsolete feature the standard still allows (a warning) */
    QXEMessageIdTooManyErrors = 10024, /* the note that a document's errors past the most reported were left out */
    QXEMessageIdMissingTitle = 10025,  /* a head without a title, said where the head ends */
    QXEMessageIdMissingDoctype = 10026, /* a document without a document type declaration */
    QXEMessageIdStyleSheet = 10040,    /* a fault of a style sheet, a style element or a style attribute */
    QXEMessageIdAccessibilityFirst = 10400, /* accessibility findings: this plus the rule's row in a11y/QxeA11yRules.h */
    QXEMessageIdSeoFirst = 10600,      /* SEO findings: this plus the number fixed in the rule's row (groups/) */
    QXEMessageIdMobileFirst = 10640,   /* mobile findings, the same way */
    QXEMessageIdSecurityFirst = 10660, /* security findings, the same way */
    QXEMessageIdPhpFirst = 10700,      /* PHP findings, the same way */
    QXEMessageIdScriptFirst = 10800,   /* script findings: this plus the rule's row in js/QxeJsLintRules.cpp */
    QXEMessageIdJsonFirst = 10900      /* JSON findings: this plus the rule's row in json/QxeJson.h */
};

enum QXEMessageTypeValue {
    QXETypeError = 1,
    QXETypeWarning = 2,
    QXETypeComment = 3,
    QXETypeMessage = 4,
    QXETypeDefault = 5                 /* QXEConfigMessageType: the message's own type */
};

enum QXEMessageFlag {
    QXEMessageStyle = 0x1,             /* a style message */
    QXEMessageAccessibility = 0x2,     /* an accessibility message */
    QXEMessageResultNote = 0x40        /* the result's note (QXEResultTextNote) belongs under it */
};

/* Tag counts: integers of entry i (from 0), QXEGetInteger2EZ; its name is text 12003. */
enum QXETagCount {
    QXETagName = 12003,                /* the element's name */
    QXETagStarts = 15006,              /* start tags written in the source */
    QXETagEnds = 15007,                /* end tags written in the source */
    QXETagUses = 15009                 /* elements of that name in the parsed document */
};

/* Outline lines: where line i (from 0) of the outline (12002) stands in the source,
 * QXEGetInteger2EZ; 0 or less when it stands nowhere. The stand-in answers neither. */
enum QXEStructureField {
    QXEStructureSourceLine = 15010,    /* the source line, from 1 */
    QXEStructureSourceColumn = 15011   /* the source column, from 1 */
};

enum QXEResultIndexed {
    QXEVariableLength = 15008,         /* QXEGetInteger2EZ: elements of named variable i */
    QXEResultChangedValues = 15016     /* QXEGetInteger2EZ: attribute values a tool changed */
};

/* ---- Named result variables ---- */
enum QXEVariableQuery {
    QXEVariableText = 20000,           /* QXEGetString4W: element j of variable i as text */
    QXEVariableIndex = 23000,          /* QXEGetInteger4EZW: index of a variable by name, -1 none */
    QXEVariableInteger = 45000         /* QXEGetInteger7EZ: integer element j of variable i */
};

/* Bits of the "links_flags" variable. */
enum QXELinkKind {
    QXELinkScript = 0x40,              /* script src */
    QXELinkStyleSheet = 0x80,          /* link rel="stylesheet" */
    QXELinkNoAddress = 0x100,          /* mailto:, javascript:, tel:, data:, about: */
    QXELinkImage = 0x200,              /* img src, video poster, input type=image */
    QXELinkAudio = 0x800,              /* audio (or its source) src */
    QXELinkVideo = 0x1000,             /* video (or its source) src */
    QXELinkMarked = 0x20000,           /* the engine's own mark, carried for the Batch Wizard: rel="nofollow" */
    /* Bits an engine may give that the stand-in does not set. */
    QXELinkPreChecked = 0x1,           /* the result carries the link's check status */
    QXELinkAsWritten = 0x20,           /* the text is taken as it is: no character references decoded */
    QXELinkXml = 0x2000,               /* XML expected */
    QXELinkPng = 0x4000,               /* a PNG image expected */
    QXELinkFont = 0x8000,              /* used as a font */
    QXELinkJson = 0x10000              /* JSON expected */
};

/* Types of QXEEngineVar (QMVGetEngineVar_BatchWizard). */
enum QXEEngineVarType {
    QXEVarAbsent = 0,
    QXEVarText = 2,
    QXEVarInteger = 3,
    QXEVarFloat = 4
};

/* Result queries keyed by a text. */
enum QXEResultQuery {
    QXEAbsoluteLink = 42001            /* QXEGetString8W: a link made absolute; empty when impossible */
};

/* ---- Global integers (16000s), texts (17000s) and flag words (26000s) ---- */
enum QXEGlobalInteger {
    QXEGlobalIntVersion = 16000,           /* engine version x 10000 (220300 is 22.0300) */
    QXEGlobalIntLinksToCheck = 16001,      /* links waiting for the link checker */
    QXEGlobalIntLinkThreads = 16002,       /* active link-check threads */
    QXEGlobalIntBeforeRequests = 16003,    /* read once before the first web request */
    QXEGlobalIntApplicationWindow = 16008, /* the editor's application window, set after loading */
    QXEGlobalIntHelpCookie = 16010,        /* the help session's cookie, 0 none */
    QXEGlobalIntHttps = 16011,             /* 1: HTTPS is available */
    QXEGlobalIntLinksChecked = 16012,      /* links checked by the link checker */
    QXEGlobalIntCommandFileStart = 16013,  /* read when a command file starts */
    QXEGlobalIntCommandFileEnd = 16014,    /* read when a command file has ended */
    QXEGlobalIntAllValidated = 16006,      /* set to 1 after a run validated a set of documents; stored */
    QXEGlobalIntUpdateCheckState = 16017,  /* the editor's update check: 16 once an answer arrived */
    QXEGlobalIntCallerId = 16025,          /* the fixed value that identifies the editor */
    QXEGlobalIntDayNumberWanted = 16026,   /* set to 1 before the day number is read */
    QXEGlobalIntVisualStyle = 16032,       /* the editor's visual style number (0 none), stored */
    QXEGlobalIntDayNumber = 16027          /* today's day number */
};

enum QXEGlobalText {
    QXEGlobalTextProgramInfo = 17000,  /* the engine's program information (read only) */
    QXEGlobalTextEditorVersion = 17006, /* the editor's version ("22.0300") */
    QXEGlobalTextEditionName = 17007,  /* the editor's edition name */
    QXEGlobalTextAddLink = 17009,      /* QXESetString3W: hands an address to the link checker; the result is its index */
    QXEGlobalTextAddHost = 17018       /* QXESetString3W: hands a host for a DNS check; the result is its index */
};

enum QXEGlobalWord {
    QXEGlobalWordControl = 26000       /* QXEControl bits */
};

enum QXEControl {
    QXEControlStopLinks = 0x1,         /* stop link checking (or exiting) */
    QXEControlLoaded = 0x8,            /* set by the editor after loading */
    QXEControlForcedStop = 0x40,       /* forced stop: QXERunJob gives QXEFailStopped */
    QXEControlFastCGI = 0x80,          /* FastCGI mode: nothing goes to standard output */
    QXEControlLinkCacheReset = 0x200   /* the link cache was reset; cleared to acknowledge */
};

/* ---- Names (QXEGetString6W) ---- */
enum QXENames {
    QXETypeNames = 27000,              /* n = QXEMessageTypeValue 1..4: "Error" ... "Message" */
    QXEToolNames = 27002,              /* n = tool id (QXEJobType of a tool) */
    QXECategoryNames = 27003           /* n = QXECategory */
};

enum QXECategory {
    QXECategoryGeneral = 0,
    QXECategoryStyle = 1,
    QXECategoryAccessibility = 2
};

/* ---- Queries keyed by a text (24000s: QXEGetString5W, 25000s: QXEGetInteger5W/5EZW) ---- */
enum QXETextQuery {
    QXELinkStatusText = 24000,         /* link checker: status text ("404 Not Found"), null when not checked */
    QXELinkComment = 24001,            /* link checker: comment of the check, null when none */
    QXELinkContentType = 24004,        /* link checker: Content-Type received, null when none */
    QXEPathToUrl = 24006,              /* a local path mapped to its URL, null when no mapping */
    QXECssPropertyDescription = 24008, /* a CSS property's short description, null when unknown */
    QXEElementDescription = 24009,     /* an element's short description, null when unknown */
    QXERootRelativeFolder = 24010,     /* the folder a root-relative link of a local file starts from */
    QXECssFunctionDescription = 24011, /* a CSS function's or pseudo-element's short description */
    QXEColourValue = 24012,            /* "#rrggbb" of a colour name, null when unknown */
    QXECssFunctionIntro = 24013,       /* a CSS function's or pseudo-element's introduction text */
    QXECssPropertyIntro = 24014,       /* a CSS property's introduction text */
    QXELinkStatusType = 25003,         /* link checker: status type of a link */
    QXELinkByteCount = 25007,          /* link checker: size of a link's target */
    QXELinkResponseMs = 25008,         /* link checker: time the check of a link took, ms */
    QXEIsScriptText = 25012,           /* 1: a "javascript:" text (written through the out pointer) */
    QXELinkCheckCode = 25017,          /* link checker: integer status of a link */
    QXEMediaIsJavaScript = 25009,      /* media-type tests of a type text, 1 or 0 */
    QXEMediaIsCss = 25010,
    QXEMediaIsHtml = 25011,
    QXEMediaIsPlainText = 25013,
    QXEMediaIsImage = 25014,
    QXEMediaIsAudio = 25015,
    QXEMediaIsVideo = 25016,
    QXEMediaIsJson = 25018,
    QXEMediaIsXml = 25019,
    QXEMediaIsPng = 25020,
    QXEMediaIsBinary = 25021,          /* generic binary, or no type */
    QXEMediaIsFont = 25022,
    QXEMediaTestFirst = 25009,         /* the range of media-type tests */
    QXEMediaTestLast = 25025
};

/* ---- Link checker (28000s, 39000) ---- */
enum QXELinkChecker {
    QXELinkListTextFirst = 28000,      /* QXESetString7W: link-list texts 28000 to 28004 */
    QXELinkListTextLast = 28004,
    QXELinkFlags = 39000,              /* QXESetFlag6: flags of a link (QXELinkFlag) */
    QXELinkUser = 28000,               /* the link's user name (null or empty: none) */
    QXELinkPassword = 28001,           /* the link's password */
    QXELinkAgent = 28002,              /* the User-Agent sent for the link */
    QXELinkLanguage = 28003,           /* the Accept-Language sent for the link */
    QXELinkType = 28004,               /* the link's type ("html manifest"); stored */
    QXELinkThreadsDefault = 8,         /* link-check threads when QXEConfigIntLinkThreads is 0 */
    QXELinkThreadsMost = 64,
    QXELinkConnectionsPerHost = 2,     /* connections to one host at once, unless QXEConfigTextLinkHostConnections names it */
    QXELinkConnectionsPerHostMost = 64,
    QXELinkProgressMessage = 32769     /* the link-check job's second source line: progress is posted */
};

/* Bits of QXESetFlag6(QXELinkFlags, index, bit, on). A link handed over is held until the caller
 * clears QXELinkFlagHeld (after its texts), or until a link-check job starts. */
enum QXELinkFlag {
    QXELinkFlagHeld = 0x800,           /* the caller still gives the link's texts: not checked yet */
    QXELinkFlagDnsOnly = 0x2000000     /* only the host name is looked up (hosts of QXEGlobalTextAddHost) */
};

/* Status categories of QXELinkStatusType. */
enum QXELinkCategory {
    QXELinkNotChecked = 1,
    QXELinkGood = 2,
    QXELinkBad = 3,
    QXELinkWarning = 4
};

/* ---- Callbacks (30000s) and spelling (31000) ---- */
enum QXECallback {
    QXECallbackSpellCheck = 30002,     /* QXESetPointer: a QXESpellCheckCallbackW */
    QXECallbackSpellCheck3 = 30003,    /* QXESetPointer: a QXESpellCheck3CallbackW */
    QXECallbackShowPage = 30004,       /* QXESetPointer: a QXEShowPageCallbackW (help pages) */
    QXESpellingOptions = 31000         /* QXESpellCheckW: the spelling options */
};

/* Operations the engine passes to QXESpellCheckCallbackW. */
enum QXESpellOperation {
    QXESpellCheckWord = 1,             /* 0 = the word is refused */
    QXESpellOpenOptions = 2            /* open the spell checker's options dialog */
};

/* ---- Engine dialogs (34000s, QXEDisplayMessage) and help (35000s) ---- */
enum QXEDialog {
    QXEDialogQuickHelp = 34000,        /* quick help of the results; the flag: the message's id (0 none) */
    QXEDialogAbout = 34001,            /* the About box */
    QXEDialogAskTidy = 34003,          /* the question before HTML Tidy runs; 1 = go on */
    QXEHelpMessage = 35000,            /* QXEDisplayHelp: help for a message's flag n */
    QXEHelpOpenUrl = 35001,            /* QXEDisplayHelpW: open the address in the text */
    QXEHelpTopic = 35002               /* QXEDisplayHelpW: open the documentation page named */
};

/* Flags of QXEOpenValidatorOptions. */
enum QXEOptionsDialogFlags {
    QXEOptionsFromProcessor = 1,       /* the flags qmvcmd opens the dialog with */
    QXEOptionsFromEditorWindow = 4,    /* opened over one of the editor's own windows */
    QXEOptionsDateTimePage = 8,        /* opened on the date and time pictures (7013, 7014) */
    QXEOptionsLinkCheckingPage = 32,   /* opened on the link checking options */
    QXEOptionsMessageIdPage = 64,      /* opened on the message id options */
    QXEOptionsPathMappingPage = 128,   /* opened on the path mappings */
    QXEOptionsHtmlFlagsPage = 256,     /* opened on the HTML tag-name program flags */
    QXEOptionsCssFlagsPage = 512,      /* opened on the CSS tag-name program flags */
    QXEOptionsSpellingPage = 1024      /* opened on the spelling options */
};

/* ---- Types ---- */

/* An owner window: an opaque pointer-sized integer (0 = none). */
typedef uintptr_t QXEOwner;

/* Object returned by QXEGetCookies; the caller reads `text` and frees it with QXEFreeObject. */
typedef struct QXECookieObject {
    const char16_t* text;
} QXECookieObject;

/* Record filled by QMVGetEngineVar_BatchWizard. Layout is fixed: type at byte 0, text pointer at
 * byte 8, integer at byte 24, float at byte 28. */
typedef struct QXEEngineVar {
    int32_t type;            /* QXEEngineVarType */
    int32_t reserved0;
    const char16_t* text;    /* engine-owned, valid until the next engine call on this thread */
    int64_t reserved1;
    int32_t intValue;
    float floatValue;
} QXEEngineVar;

/* Spell-check callbacks (QXECallbackSpellCheck, QXECallbackSpellCheck3); op is a QXESpellOperation. */
typedef int64_t (*QXESpellCheckCallbackW)(const char16_t* text, uint32_t op);
typedef const char16_t* (*QXESpellCheck3CallbackW)(int32_t op, int64_t n);
/* Shows a page of the user manual or a web page (QXECallbackShowPage): a file or http(s) address,
 * with its fragment. Returns 1 when the page was shown. */
typedef int32_t (*QXEShowPageCallbackW)(const char16_t* address);

/* The binding table, in binding order:
 * X(number, name, result type, parameter list, argument names) */
#define QXE_ENTRY_POINTS(X) \
    X(1, QXEFreeHandle, int32_t, (int64_t handle, int32_t mode), (handle, mode)) \
    X(2, QXEFreeObject, int32_t, (void* object), (object)) \
    X(3, QXEHandle, int64_t, (void), ()) \
    X(4, QXEDisplayHelpW, int32_t, (QXEOwner owner, int32_t id, const char16_t* text, int32_t flags), (owner, id, text, flags)) \
    X(5, QXEDisplayMessage, int32_t, (QXEOwner owner, int32_t id, int32_t flag), (owner, id, flag)) \
    X(6, QXEDisplayHelp, int32_t, (int64_t handle, int32_t id, int64_t message, int32_t flags), (handle, id, message, flags)) \
    X(7, QXEGetCookies, void*, (const char16_t* url), (url)) \
    X(8, QXEGetFlag, int32_t, (int64_t handle, int32_t word, int32_t bit), (handle, word, bit)) \
    X(9, QXEGetFlag2, int32_t, (int32_t word, int32_t bit), (word, bit)) \
    X(10, QXEGetInteger4W, int32_t, (int64_t handle, int32_t id, const char16_t* name, int64_t* out), (handle, id, name, out)) \
    X(11, QXEGetInteger4EZW, int64_t, (int64_t handle, int32_t id, const char16_t* name), (handle, id, name)) \
    X(12, QXEGetInteger5W, int64_t, (int32_t id, const char16_t* text, int64_t* out), (id, text, out)) \
    X(13, QXEGetInteger5EZW, int64_t, (int32_t id, const char16_t* text), (id, text)) \
    X(14, QXEGetInteger, int32_t, (int64_t handle, int32_t id, int64_t* out), (handle, id, out)) \
    X(15, QXEGetIntegerEZ, int64_t, (int64_t handle, int32_t id), (handle, id)) \
    X(16, QXEGetInteger2, int32_t, (int64_t handle, int32_t id, int64_t index, int64_t* out), (handle, id, index, out)) \
    X(17, QXEGetInteger2EZ, int64_t, (int64_t handle, int32_t id, int64_t index), (handle, id, index)) \
    X(18, QXEGetInteger3, int32_t, (int32_t id, int32_t* out), (id, out)) \
    X(19, QXEGetInteger3EZ, int32_t, (int32_t id), (id)) \
    X(20, QXEGetInteger6, int32_t, (int64_t handle, int32_t id, const char16_t* key, int64_t index, int64_t* out), (handle, id, key, index, out)) \
    X(21, QXEGetInteger6EZ, int64_t, (int64_t handle, int32_t id, const char16_t* key, int64_t index), (handle, id, key, index)) \
    X(22, QXEGetInteger7, int32_t, (int64_t handle, int32_t id, int64_t a, int64_t b, int64_t* out), (handle, id, a, b, out)) \
    X(23, QXEGetInteger7EZ, int32_t, (int64_t handle, int32_t id, int64_t a, int64_t b), (handle, id, a, b)) \
    X(24, QXEGetNewHandle, int64_t, (int32_t kind), (kind)) \
    X(25, QXEGetNumberOfHandles, int64_t, (void), ()) \
    X(26, QXEGetStringW, const char16_t*, (int64_t handle, int32_t id), (handle, id)) \
    X(27, QXEGetString2W, const char16_t*, (int64_t handle, int32_t id, int64_t index), (handle, id, index)) \
    X(28, QXEGetString3W, const char16_t*, (int32_t id), (id)) \
    X(29, QXEGetString4W, const char16_t*, (int64_t handle, int32_t id, int64_t variable, int64_t element), (handle, id, variable, element)) \
    X(30, QXEGetString5W, const char16_t*, (int32_t id, const char16_t* text), (id, text)) \
    X(31, QXEGetString6W, const char16_t*, (int32_t id, int32_t n), (id, n)) \
    X(32, QXEGetString8W, const char16_t*, (int64_t handle, int32_t id, const char16_t* text), (handle, id, text)) \
    X(33, QXEGetString9W, const char16_t*, (int64_t handle, int32_t id, const char16_t* text, int64_t index), (handle, id, text, index)) \
    X(34, QXEHTMLConfiguration, int32_t, (QXEOwner owner, int64_t configuration, int32_t operation), (owner, configuration, operation)) \
    X(35, QXEOpenConfigurationEditor, int32_t, (QXEOwner owner, int64_t configuration, int32_t flags), (owner, configuration, flags)) \
    X(36, QXEOpenValidatorOptions, int32_t, (QXEOwner owner, int64_t configuration, int32_t flags), (owner, configuration, flags)) \
    X(37, QXEReadFromRegistry, int32_t, (int64_t configuration, int32_t flags), (configuration, flags)) \
    X(38, QXERunJob, int64_t, (QXEOwner owner, int64_t configuration, int64_t job, int32_t flags), (owner, configuration, job, flags)) \
    X(39, QXESetCookie, int32_t, (const char16_t* cookie, const char16_t* url), (cookie, url)) \
    X(40, QXESetFlag, int32_t, (int64_t handle, int32_t word, int32_t bit, int32_t on), (handle, word, bit, on)) \
    X(41, QXESetFlag2, int32_t, (int32_t word, int32_t bit, int32_t on), (word, bit, on)) \
    X(42, QXESetFlag6, int32_t, (int32_t id, int64_t index, int32_t bit, int32_t on), (id, index, bit, on)) \
    X(43, QXESetInteger, int32_t, (int64_t handle, int32_t id, int32_t value), (handle, id, value)) \
    X(44, QXESetInteger2, int32_t, (int64_t handle, int32_t id, int64_t index, int32_t value), (handle, id, index, value)) \
    X(45, QXESetInteger3, int32_t, (int32_t id, int64_t value), (id, value)) \
    X(46, QXESetInteger4W, int32_t, (int64_t handle, int32_t id, const char16_t* name, int32_t value), (handle, id, name, value)) \
    X(47, QXESetInteger6, int32_t, (int32_t id, int64_t handle, int64_t value), (id, handle, value)) \
    X(48, QXESetPointer, int32_t, (int32_t id, void* function), (id, function)) \
    X(49, QXESetStringW, int32_t, (int64_t handle, int32_t id, const char16_t* text), (handle, id, text)) \
    X(50, QXESetString2W, int32_t, (int64_t handle, int32_t id, int64_t index, const char16_t* text), (handle, id, index, text)) \
    X(51, QXESetString3W, int32_t, (int32_t id, const char16_t* text), (id, text)) \
    X(52, QXESetString7W, int32_t, (int32_t id, int64_t index, const char16_t* text), (id, index, text)) \
    X(53, QXESetString8W, int32_t, (int32_t id, int64_t handle, const char16_t* text), (id, handle, text)) \
    X(54, QXESpellCheck, int64_t, (int32_t id), (id)) \
    X(55, QXESpellCheck2, int64_t, (int32_t id, int64_t value), (id, value)) \
    X(56, QXESpellCheckW, int64_t, (int32_t id), (id)) \
    X(57, QXESpellCheck2W, int64_t, (int32_t id, const char16_t* text), (id, text)) \
    X(58, QXESpellCheck3W, int64_t, (int32_t id, const char16_t* text, int64_t value), (id, text, value)) \
    X(59, QXEWriteToRegistry, int32_t, (QXEOwner owner, int64_t configuration, int32_t flags), (owner, configuration, flags)) \
    X(60, QMVGetEngineVar_BatchWizard, int32_t, (int64_t handle, const char16_t* name, QXEEngineVar* record), (handle, name, record))

#define QXE_ENTRY_POINT_COUNT 60

/* Pointer types: QXEFreeHandle_t and so on. */
#define QXE_DECLARE_POINTER_TYPE(no, name, ret, params, args) typedef ret (*name##_t) params;
QXE_ENTRY_POINTS(QXE_DECLARE_POINTER_TYPE)
#undef QXE_DECLARE_POINTER_TYPE

#ifdef QXE_ENGINE_IMPLEMENTATION
#define QXE_EXPORT __attribute__((visibility("default")))
#define QXE_DECLARE_FUNCTION(no, name, ret, params, args) QXE_EXPORT ret name params;
QXE_ENTRY_POINTS(QXE_DECLARE_FUNCTION)
#undef QXE_DECLARE_FUNCTION
#endif

#ifdef __cplusplus
}
#endif

#endif /* QXEAPI_H */
