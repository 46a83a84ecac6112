// The host-call wrappers that are not members of the engine object, and the
// selectors of every wrapper. Each wrapper packs its arguments into a block
// of its own, calls the host entry point (gHostEntryPoint) with a fixed
// selector and turns the block's answer into an ordinary result; a failed
// call gives the neutral value its comment names. Opaque objects of the
// layers above (windows, event records, folders, drag properties) pass as
// void*; the engine side knows them.
#pragma once

#include "framework/core/HostParamBlock.h"

class VString;
class VValueSingle;
class VMacResFile;

// --- selectors (negative: the framework's; the engine answers both signs) ---
constexpr int16_t kSelCreateRecord = -1;
constexpr int16_t kSelSaveRecord = -2;
constexpr int16_t kSelNextRecord = -3;
constexpr int16_t kSelPreviousRecord = -4;
constexpr int16_t kSelGotoSelectedRecord = -5;
constexpr int16_t kSelRecordsInSelection = -6;
constexpr int16_t kSelCountTables = -9;
constexpr int16_t kSelCountFields = -10;
constexpr int16_t kSelTableProperties = -11;
constexpr int16_t kSelFieldProperties = -12;
constexpr int16_t kSelSortSelection = -13;
constexpr int16_t kSelQuerySelection = -14;
constexpr int16_t kSelGetFieldValue = -17;
constexpr int16_t kSelSetFieldValue = -18;
constexpr int16_t kSelGetVariable = -19;
constexpr int16_t kSelSetVariable = -20;
constexpr int16_t kSelCountSubrecords = -36;
constexpr int16_t kSelRelateOne = -43;
constexpr int16_t kSelRelateMany = -44;
constexpr int16_t kSelFieldFromName = -50;
constexpr int16_t kSelSelectedRecordPosition = -51;
constexpr int16_t kSelCompareText = -60;
constexpr int16_t kSelCurrentRecordNumber = -73;
constexpr int16_t kSelFormContextValue = -80;
constexpr int16_t kSelTokenizeFormula = -82;
constexpr int16_t kSelEvaluateFormula = -84;
// An expression text evaluated into a variable record.
constexpr int16_t kSelEvaluateText = -31;
constexpr int16_t kSelEndCurrentProcess = -86;
constexpr int16_t kSelWindowProcess = -90;
constexpr int16_t kSelActivateProcessWindows = -97;
constexpr int16_t kSelReadServerBlock = -100;
constexpr int16_t kSelWriteServerBlock = -101;
constexpr int16_t kSelRunPlugInValue = -106;
constexpr int16_t kSelCall107 = -107;
constexpr int16_t kSelCall108 = -108;
constexpr int16_t kSelGetListNames = -112;
constexpr int16_t kSelStructureFolder = -115;
constexpr int16_t kSelFindMethod = -117;
constexpr int16_t kSelRunMethod = -118;
constexpr int16_t kSelGetInterprocessVariable = -125;
constexpr int16_t kSelSetInterprocessVariable = -126;
constexpr int16_t kSelServerItemExists = -127;
constexpr int16_t kSelFieldRelation = -131;
constexpr int16_t kSelFileSpec = -137;
constexpr int16_t kSelSetOption = -142;
constexpr int16_t kSelSuspendEventTraps = -143;
constexpr int16_t kSelRestoreEventTraps = -144;
constexpr int16_t kSelRemoveEventHooks = -147;
constexpr int16_t kSelInstallEventHooks = -148;
constexpr int16_t kSelEngineFlag = -149;
constexpr int16_t kSelExecuteCode = -150;
constexpr int16_t kSelExecuteCodeToText = -151;
constexpr int16_t kSelSetOption2 = -152;
constexpr int16_t kSelConvertTokens = -162;
constexpr int16_t kSelInterfaceLook = -164;
constexpr int16_t kSelPostEvent = 165;
constexpr int16_t kSelAreaRequest = 180;
constexpr int16_t kSelCall181 = -181;
constexpr int16_t kSelSetSharedPointer = -183;
constexpr int16_t kSelGetSharedPointer = 184;
constexpr int16_t kSelFormulaText = -185;
constexpr int16_t kSelCheckFormula = -248;
constexpr int16_t kSelShowMessage = -249;
constexpr int16_t kSelAskOkCancel = -250;
constexpr int16_t kSelCheckStack = -255;
constexpr int16_t kSelOpenDocument = -264;
constexpr int16_t kSelPresentationDefined = -301;
constexpr int16_t kSelVirtualToRealTable = -302;
constexpr int16_t kSelVirtualToRealField = -303;
constexpr int16_t kSelGotoVariableObject = -306;
constexpr int16_t kSelEditCommandState = -307;
constexpr int16_t kSelResourceFileObject = -334;
constexpr int16_t kSelProgramPath = -335;
constexpr int16_t kSelCall344 = -344;
constexpr int16_t kSelCall345 = -345;
constexpr int16_t kSelNamedSelectionCopy = -354;
constexpr int16_t kSelUseNamedSelection = -355;
constexpr int16_t kSelClearNamedSelection = -356;
constexpr int16_t kSelNextWindowKind = -357;
constexpr int16_t kSelDialogEvent = -360;
constexpr int16_t kSelWaitNextEvent = 361;
constexpr int16_t kSelGetNextEvent = 362;
constexpr int16_t kSelRealToVirtualTable = -382;
constexpr int16_t kSelRealToVirtualField = -383;
constexpr int16_t kSelCurrentUserNumber = -400;
constexpr int16_t kSelEditPicture = -402;
constexpr int16_t kSelCurrentUserName = -403;
constexpr int16_t kSelAskForText = -407;
constexpr int16_t kSelReleaseFormulaResult = -410;
constexpr int16_t kSelDatabasePath = -411;
constexpr int16_t kSelJoinSelection = -412;
constexpr int16_t kSelRelateSelection = -413;
constexpr int16_t kSelProcessAborted = -414;
constexpr int16_t kSelSetWindowFlag = -418;
constexpr int16_t kSelGetWindowFlag = -419;
constexpr int16_t kSelActivateWindow = -421;
constexpr int16_t kSelIsKeyWindow = -422;
constexpr int16_t kSelEngineWord = -426;
constexpr int16_t kSelLocalFolderPath = -427;
constexpr int16_t kSelInstanceHandle = -432;
constexpr int16_t kSelCompress = 441;
constexpr int16_t kSelBackupCommand = -443;
constexpr int16_t kSelBackupQuery = -444;
constexpr int16_t kSelSelectionToArrays = 504;
constexpr int16_t kSelArraySort = 518;
constexpr int16_t kSelReportCreate = 519;
constexpr int16_t kSelReportLoad = 520;
constexpr int16_t kSelReportDispose = 521;
constexpr int16_t kSelReportText = 522;
constexpr int16_t kSelTaskWord = -523;
constexpr int16_t kSelSetDragDrop = 524;
constexpr int16_t kSelGetDragDrop = 525;
constexpr int16_t kSelReportNew = 526;
constexpr int16_t kSelReportColumn = 527;
constexpr int16_t kSelReportArea = 530;
constexpr int16_t kSelTranslateName = 532;
constexpr int16_t kSelDrawText = 534;
constexpr int16_t kSelCanAccessData = 535;
constexpr int16_t kSelFormDragDrop = 536;
constexpr int16_t kSelMeasureText = 538;
constexpr int16_t kSelGetFolder = -551;
constexpr int16_t kSelAcquirePrintLock = -556;
constexpr int16_t kSelReleasePrintLock = -557;
constexpr int16_t kSelTryPrintLock = -558;
constexpr int16_t kSelGetSubfieldValue = -559;
constexpr int16_t kSelPostEventToProcess = -560;
constexpr int16_t kSelCurrentProcessObject = -561;
constexpr int16_t kSelGetPrintRecordText = 563;
constexpr int16_t kSelSetPrintRecordText = 564;
constexpr int16_t kSelSpellChecker = -565;
constexpr int16_t kSelActiveProcess = -567;
constexpr int16_t kSelGetKeyboardSettings = -591;
constexpr int16_t kSelSaveKeyboardSettings = -592;
constexpr int16_t kSelKeyboardSettingsRecord = -598;
constexpr int16_t kSelDisposeKeyboardRecord = -599;
constexpr int16_t kSelIntlEventPoll = -607;

// Errors the engine answers.
constexpr int16_t kHostErrBadTable = 4001;
constexpr int16_t kHostErrBadPosition = 4002;
constexpr int16_t kHostErrBadField = 4003;
constexpr int16_t kHostErrNoCurrentRecord = 4004;
constexpr int16_t kHostErrNamedSelection = -9977; // 55559 as a 16-bit word
constexpr int16_t kHostErrStack = -9996;          // 55540 as a 16-bit word
// A value longer than the engine's 16-bit fields can carry: refused whole.
constexpr int16_t kHostErrValueTooLong = -10535;

// The wildcard character of HostCompareText: the at sign.
constexpr unsigned char kHostWildcardChar = 64;

// The scope StripVariablePrefix finds in a variable name (kind 10).
constexpr int32_t kVariableKindName = 10;
constexpr int32_t kVariableScopeLocal = 0;
constexpr int32_t kVariableScopeProcess = 1;
constexpr int32_t kVariableScopeInterprocess = 2;

// One call of the entry point (error -1 without one); the word it answers.
int32_t CallHostEntry(int16_t selector, HostParamBlock& block);
HostParamBlock NewClearedHostBlock();
// The virtual numbering marker for param4.
inline int32_t HostNumberingMarker(bool virtualNumbers)
{
    return virtualNumbers ? kHostVirtualNumbering : 0;
}

// --- structure ---
int16_t HostCountTables(bool virtualNumbers);
// The field type, or -1 (no call for table or field 0).
int16_t HostGetFieldType(int16_t table, int16_t field, bool virtualNumbers);

// --- records and selections (positions count from 1) ---
int16_t HostGotoSelectedRecord(int16_t table, int32_t position, bool manyToOne, bool oneToMany);
int32_t HostSelectedRecordPosition(int16_t table);
int32_t HostCurrentRecordNumber(int16_t table);
int32_t HostRelateOne(int16_t table);
int32_t HostRelateMany(int16_t table);
int32_t HostSortSelection(int16_t table);
int32_t HostQuerySelection(int16_t table);
int32_t HostCopyNamedSelection(int16_t table, const VString& name);
int32_t HostCutNamedSelection(int16_t table, const VString& name);
int32_t HostUseNamedSelection(const VString& name);
int32_t HostClearNamedSelection(const VString& name);

// --- variables ---
// The name without its scope prefix into out (a Pascal string of at most
// 255 characters); the scope for kind 10, else the kind itself.
int32_t StripVariablePrefix(unsigned char* out, const VString& name, int32_t kind);
int32_t HostSetSharedPointer(void* pointer);
void* HostGetSharedPointer();

// --- processes, windows, events ---
int32_t HostFrontWindowProcess(int32_t documentsOnly);
int32_t HostWindowProcess(void* window);
uint8_t HostGetWindowFlag(void* window);
int32_t HostPostEvent(void* event, int32_t process);
// The engine's stack figure; error -9996 when below bytesNeeded.
int32_t HostCheckStack(int32_t bytesNeeded);
int32_t HostGetEngineWord();
int16_t HostGetTaskWord();
bool HostGetEngineFlag();
int16_t HostWaitNextEvent(int16_t mask, void* event, int32_t sleepTicks);
int16_t HostIntlEventPoll();

// --- files, folders, resources, server blocks ---
// A resource file the engine opens on request (owned by the engine object),
// or null; the close deletes it and tells the engine.
VMacResFile* HostOpenResourceFileObject();
void HostCloseResourceFileObject();
void HostGetLocalFolderPath(VValueSingle& out);
void* HostGetFolder(int32_t kind, uint8_t flag);
void* HostGetDragDropProperties(int32_t object);
int32_t HostSetDragDropProperties(int32_t object, void* properties);
void* HostFormDragDropProperties(void* properties);
bool HostReadServerBlock(Handle out, const VString& name, uint32_t extension, int32_t flag);
bool HostWriteServerBlock(Handle data, const VString& name, uint32_t extension, int32_t argument);
bool HostServerItemExists(const VString& name);

// --- texts, dialogs, formulas ---
void HostFormatTime(int32_t time, int32_t format, VValueSingle& out);
// -1, 0 or 1 by the database's comparison; a text holding the wildcard is
// always sent second.
int32_t HostCompareText(const unsigned char* a, int32_t lengthA, const unsigned char* b, int32_t lengthB);
int32_t HostDrawTextInRect(const VString& text, int32_t left, int32_t top, int32_t right, int32_t bottom,
    int16_t mode);
int16_t HostMeasureText(const VString& text, int16_t* first, int16_t* second, int16_t width);
bool HostAreaRequest(uint32_t kind, void* shape, int32_t a, int32_t b, int32_t c, int32_t mode,
    unsigned char* result184);
void HostOpenDocumentOrURL(const VString& text, bool isURL, int32_t flag);
void* HostEditPicture(void* picture, int32_t kind, const VString& title);
int32_t HostSetNextWindowKind(int16_t code);
int32_t HostExecuteCode(int32_t context, int16_t value, const void* data, int32_t length);
void HostExecuteCodeToText(int32_t context, int16_t value, const void* data, int32_t length,
    VValueSingle& out);
void HostExecuteCodeToLongText(int32_t context, int16_t value, const void* data, int32_t length,
    VValueSingle& out);
// Entry n of the first list (1..), -11, -12, ... of the second; "Unknow"
// for any other index.
void HostGetListName(int32_t index, VValueSingle& out);
void HostGetPrintRecordText(VValueSingle& out);
int32_t HostSetPrintRecordText(const VString& text);
bool HostTranslateName(VString& name, int32_t kind);

// --- operations this client's engine does not carry out (error -1) ---
int16_t HostRunPlugInValue(const unsigned char* valueRecord24);
int16_t HostCall107();
int16_t HostCall108();
bool HostGetFileSpec(unsigned char* out36);
void HostGetFileName(VValueSingle& out);
bool HostGetDocumentFile(char* path512);
int16_t HostSetOption(const VString& text);
int16_t HostSetOption2(const VString& text);
// Accepted and ignored by the engine: their outputs are the cleared block's.
int32_t HostCall181(void* argument);
int32_t HostCall344(int16_t table, int16_t field, void* pointer, bool virtualNumbers);
void HostCall345(int32_t argument, bool virtualNumbers, int16_t* table, int16_t* field, void** pointer);

// --- no call ---
inline unsigned char HostGetWildcardChar()
{
    return kHostWildcardChar;
}
bool HostEqualValueRecords(const unsigned char* a, const unsigned char* b);

// --- texts of the block (Mac Roman Pascal strings) ---
// The text cut to max characters (at most 255).
void HostPutPString(unsigned char* out, const VString& text, int32_t max);
void HostPutValueText(unsigned char* out, const VValueSingle& value, int32_t max);
// The value set from the Pascal string, whose length is taken as at most max.
void HostSetValueFromPString(VValueSingle& out, const unsigned char* text, int32_t max);
