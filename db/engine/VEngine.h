// The engine bridge: the framework's one object through which it asks the
// application side (the engine) for what it needs, by calling the host
// entry point with a selector and a HostParamBlock: the engine's object
// list, the framework's current resource file, the text and date
// conversions of the text forms, the process calls of the tasks and the
// repeated host call that gives the scheduler a turn. Without an entry point
// every call answers as for an unknown selector (error -1) and the
// conversions give their neutral values. The framework below reaches the
// bridge only through VEngineServices (VEngineBridge.h).
#pragma once

#include "framework/core/HostParamBlock.h"
#include "framework/core/VObject.h"

#include <memory>

template <typename T>
class VChainListOf;
class VMacResFile;
class VResourceSource;
class VDesignResFile;
class VValue;
class VValueSingle;
class VArrayValue;
class VRecordStream;
class VFrame;
class VMenu;
class VPoint;
struct HostVariable;
class DialogValueDelegate;
struct NativeMetafile;
struct NativeWinMetafile;
struct VDateRecord;

// Selectors of the host entry point used by the bridge.
constexpr int16_t kHostSelectorFormatValue = -47;
constexpr int16_t kHostSelectorEngineInfo = -56;
constexpr int16_t kHostSelectorPauseProcess = -87;
constexpr int16_t kHostSelectorResumeProcess = -88;
constexpr int16_t kHostSelectorDelayProcess = -89;
constexpr int16_t kHostSelectorCurrentProcess = -91;
constexpr int16_t kHostSelectorSetWindowProcess = -92;
constexpr int16_t kHostSelectorCheckTimeSlice = -93;
constexpr int16_t kHostSelectorYieldNow = -122;
constexpr int16_t kHostSelectorNewProcess = -158;
constexpr int16_t kHostSelectorAppToolbarState = -178;
constexpr int16_t kHostSelectorTextToValue = 61;
constexpr int16_t kHostSelectorCenturySettings = 531;

// Request kinds of the conversion selectors (param1).
constexpr int32_t kHostRequestReal = 1;
constexpr int32_t kHostRequestTime = 11;

// The stack size of a task's process when none is given.
constexpr int32_t kDefaultTaskStackSize = 16000;

// The body of a process the engine starts.
using VProcessProcedure = void (*)();

class VEngine : public VObject {
public:
    // Stores the entry point (also in gHostEntryPoint), creates the object
    // list and takes the framework's current resource file (RefreshEngineInfo).
    explicit VEngine(VHostEntryPoint entryPoint);
    ~VEngine() override;

    VEngine(const VEngine&) = delete;
    VEngine& operator=(const VEngine&) = delete;

    VHostEntryPoint HostEntryPoint() const { return fEntryPoint; }
    // Replaces the entry point (also in gHostEntryPoint) and refreshes the
    // engine information: the application registers its entry once its
    // layers have started.
    void SetHostEntryPoint(VHostEntryPoint entryPoint);
    // One call of the entry point; without one, the block's error becomes
    // kHostErrUnknownSelector and 0 is answered.
    int32_t CallHost(int16_t selector, HostParamBlock& block) const;

    // Asks the engine for its information (selector -56) and takes the
    // resource file it reports; when it reports none, the program's own
    // resource file (opened when needed, with the framework's converter).
    void RefreshEngineInfo();
    // The framework's current resource file; null when none could be had.
    VMacResFile* GetResourceFile() const { return fResourceFile.get(); }
    // The design's resource file, made anew at each refresh.
    VDesignResFile* GetDesignResFile() const { return designResFile.get(); }
    VChainListOf<VObject*>* GetObjectList() const { return fObjects.get(); }

    // --- facts of the engine information call ---
    bool IsCompiled() const { return compiled; }
    bool UsesProgramFolder() const { return useProgramFolder; }
    bool NoProgress() const { return noProgress; }
    uint32_t ClientVersion() const { return clientVersion; }
    const VString& StructureName() const;
    const VString& DataName() const;
    // The resource file opened by HostOpenResourceFileObject; null otherwise.
    VMacResFile* ExtraResourceFile() const { return extraResourceFile.get(); }
    void SetExtraResourceFile(std::unique_ptr<VMacResFile> file);

    // --- structure (VEngineWrappers.cpp); virtualNumbers: the numbering
    // the application presents (tables and fields as the user sees them) ---
    int16_t CountFields(int16_t table, bool virtualNumbers) const;
    // The name, or the value cleared when the engine refuses.
    void GetTableName(VValueSingle& out, int16_t table, bool virtualNumbers) const;
    bool IsTableVisible(int16_t table, bool virtualNumbers) const;
    void GetFieldName(VValueSingle& out, int16_t table, int16_t field, bool virtualNumbers) const;
    bool IsFieldIndexed(int16_t table, int16_t field, bool virtualNumbers) const;
    bool IsFieldVisible(int16_t table, int16_t field, bool virtualNumbers) const;
    bool GetFieldFlag10(int16_t table, int16_t field, bool virtualNumbers) const;
    bool GetFieldFlag11(int16_t table, int16_t field, bool virtualNumbers) const;
    // "[Table]Field", or the empty string when either is unknown.
    void GetFieldReferenceText(VString& out, int16_t table, int16_t field, bool virtualNumbers) const;
    // A "[Table]Field" text (at most 80 characters sent); both outs 0 first.
    bool FieldFromName(const VString& name, int16_t* table, int16_t* field, bool virtualNumbers) const;
    int16_t TableFromName(const VString& name, bool virtualNumbers) const;
    int32_t CountSubrecords(int16_t table, int16_t subtableField) const;
    bool VirtualToRealTable(int16_t* table) const;
    bool RealToVirtualTable(int16_t* table) const;
    bool VirtualToRealField(int16_t* table, int16_t* field) const;
    bool RealToVirtualField(int16_t* table, int16_t* field) const;
    bool GetFieldRelation(int16_t table, int16_t field, bool virtualNumbers, int16_t* relatedTable,
        int16_t* relatedField, int32_t* list) const;
    // A menu of the visible tables, each a submenu of its visible fields
    // whose types are not excluded (a zero-terminated string of field
    // type + 1 per type, or null); null when no table qualifies or no menus
    // can be made (VEngineMenus.h).
    VMenu* BuildTableFieldMenu(VFrame* parent, const VString& title, VFrame* owner, const char* excludedTypes,
        bool virtualNumbers) const;

    // --- records and selections of the running process ---
    int32_t CreateRecord(int16_t table) const;
    int32_t SaveRecord(int16_t table) const;
    int32_t NextRecord(int16_t table, bool manyToOne, bool oneToMany) const;
    int32_t PreviousRecord(int16_t table, bool manyToOne, bool oneToMany) const;
    int32_t RecordsInSelection(int16_t table) const;
    uint8_t JoinSelection(int16_t table, int16_t field) const;
    int32_t RelateSelection(int16_t table, int16_t field) const;

    // --- field values of the current record (VEngineValues.cpp) ---
    // A new value (the caller owns it), or null when the engine refuses.
    VValue* GetFieldValue(int16_t table, int16_t field, bool virtualNumbers) const;
    VValue* GetSubfieldValue(int16_t table, int16_t subtableField, int16_t subfield, int32_t subrecord,
        bool virtualNumbers) const;
    bool SetFieldValue(const VValueSingle& value, int16_t table, int16_t field, bool virtualNumbers) const;
    static VValue* ValueFromFieldBlock(const HostParamBlock& block);
    // The field's data handle for a record stream (selector -17).
    bool ReadStreamField(VRecordStream& stream, int16_t table, int16_t field, bool virtualNumbers) const;
    bool WriteStreamField(VRecordStream& stream) const;

    // --- language variables (names may carry "<>" or "$") ---
    bool GetVariable(HostVariable* out, const VString& name, int32_t kind) const;
    VValue* GetArrayVariable(const VString& name, int32_t kind) const;
    bool SetVariable(const VValue& value, const VString& name, int32_t kind, bool replace) const;
    bool SetListedVariable(int16_t item, const VValueSingle& value) const;
    int32_t GotoVariableObject(const VString& name, int32_t kind) const;

    // --- conversions between values and variable records ---
    static void ValueToParameter(const VValue& value, HostVariable* out);
    void FillVariableFromValue(const VValue& value, HostVariable* record) const;
    static VValue* VariableToValue(HostVariable* record, bool keep, bool picturesAsMetafile);
    // The conversion the dialog class reads its variables' values through
    // (DialogValueDelegate, VDialKQ.h).
    static DialogValueDelegate& DialogValues();
    // The same conversion under the name the engine bridge's evaluation
    // uses.
    static VValue* ValueFromCell(HostVariable* record, bool keep, bool picturesAsMetafile);
    // A new handle (the caller's) with the picture's data as a QuickDraw
    // picture (other kinds converted), followed by six zero bytes when
    // reserve is set; *size (when given) gets the handle's size, 0 without
    // one. Null without data, for another kind of value, or when memory is
    // short.
    static Handle MakePictureHandle(const VValueSingle& picture, int32_t* size, bool reserve);
    // The host frees what the variable record holds (selector -410) and
    // leaves it undefined; when the host answers an error the record is
    // cleared here. The host's answer.
    int32_t ReleaseValueCell(HostVariable* record) const;
    // The expression text evaluated by the host (selector -31) into a new
    // value, the caller's: a result that converts to nothing gives a null
    // VEmpty; null when the host reports an error.
    VValue* EvaluateExpression(const VString& expression) const;
    static void ClearVariableRecord(HostVariable* record);
    static int16_t GetElementAsWord(const HostVariable& record, int32_t index);
    static int32_t GetElementAsLong(const HostVariable& record, int32_t index);
    static void GetDateElement(const HostVariable& record, int32_t index, VDateRecord* out);
    static bool GetBooleanElement(const HostVariable& record, int32_t index);
    static void GetTextElement(const HostVariable& record, int32_t index, VValueSingle& out);
    static VValue* ElementToValue(const HostVariable& record, int32_t index);

    // --- processes, windows and events ---
    int32_t CurrentProcess() const { return GetCurrentProcess(); }
    int32_t GetFormContextValue() const;
    void SetWindowFlag(void* window, uint8_t flag) const;
    bool IsKeyWindow(void* window) const;
    void ActivateWindow(void* window) const;
    int32_t EndCurrentProcess() const;
    int32_t ActivateProcessWindows(int32_t process) const;
    int32_t SuspendEventTraps() const;
    int32_t RestoreEventTraps() const;
    int32_t RemoveEventHooks() const;
    int32_t InstallEventHooks() const;
    int32_t PostEventToProcess(void* event, int32_t process) const;
    void* GetCurrentProcessObject() const;
    int16_t GetActiveProcess() const;
    int32_t GetInterfaceLook() const;
    // Whether the application shows a toolbar of its own (selector -178),
    // and its height in pixels as the host reports it; both 0 when the
    // host answers an error.
    void GetAppToolbarState(uint8_t* shown, int16_t* height) const;
    int16_t CurrentUserNumber() const;
    // A new string (the caller owns it) with the user's name.
    VString* GetCurrentUserName() const;
    int32_t GetInstanceHandle() const;
    void SetEditCommandState(int32_t flags, const VString& text, const VString& text2) const;
    // The text as the frame's tip (HostShowTip, VEngineTips.h).
    int16_t ShowTip(const VString& text, const VFrame* frame, const VPoint* point) const;
    bool GetNextEvent(int16_t mask, void* event) const;
    bool AcquirePrintLock(bool wait, bool* alreadyOwner) const;
    int32_t ReleasePrintLock() const;

    // --- files, folders, texts ---
    void GetProgramPath(VValueSingle& out) const;
    void GetDatabasePath(VValueSingle& out) const;
    void GetDatabaseFolderName(VValueSingle& out) const;
    static bool PathHasFolder(const VString& path);
    // The structure's folder as the engine writes it (selector -115); the
    // folder object is the files layer's to make from it. False when the
    // engine gives none.
    bool GetStructureFolder(VValueSingle& out) const;
    void* GetSpellCheckerLibrary(int32_t* cookie, int32_t* library, int16_t* handle, int32_t* word) const;
    NativeMetafile* PictureToEMF(Handle picture) const { return ConvertPictToEmf(picture); }
    NativeWinMetafile* PictureToWMF(Handle picture) const { return ConvertPictToWmf(picture); }
    void FormatReal(double value, const VValueSingle& format, VValueSingle& out) const
    {
        RealToText(value, format, out);
    }
    void GetCenturySettings(int32_t* pivot, int32_t* century) const { GetDateWindow(pivot, century); }
    bool AskForText(const VString& message, VValueSingle& value, const VString& okLabel,
        const VString& cancelLabel, bool initialValue) const;
    int32_t ShowMessage(const VString& text) const;
    bool AskOkCancel(const VString& text) const;
    void ShowMessageFromList(VMacResFile* file, int16_t list, int16_t item) const;
    bool AskOkCancelFromList(VMacResFile* file, int16_t list, int16_t item) const;
    // The tokenized formula's handle (the caller owns it), or null when the
    // text is no valid formula for the table; the value gets the text as
    // the engine normalised it.
    Handle CompileFormula(VValueSingle& text, int16_t table) const;
    int32_t CompressBlock(int32_t method, int32_t a, int32_t b, int32_t c, int32_t d) const;
    int32_t ExpandBlock(int32_t method, int32_t a, int32_t b, int32_t c, int32_t d) const;
    bool CanAccessData() const;
    void* GetKeyboardSettings() const;
    int16_t SaveKeyboardSettings(void* settings) const;
    int16_t GetKeyboardSettingsRecord(Handle* out) const;
    int16_t DisposeKeyboardSettingsRecord(Handle record) const;
    int16_t BackupCommand(int32_t marker, uint8_t a, uint8_t b, uint8_t c) const;
    int32_t BackupQuery(int32_t marker) const;
    // The value of the first braced formula of the text ({...}); -1 when
    // there is none. With remove the braced part is taken out of the text.
    int32_t EvaluateBracedFormula(VString& text, bool remove) const;

    // --- conversions of the text forms ---
    // Seconds of a time text (selector 61); 0 when the engine gives none.
    int32_t TextToTime(const VValueSingle& text) const;
    // The value laid into the format text (selector -47), assigned to out;
    // out is left alone when the engine answers an error.
    void RealToText(double value, const VValueSingle& format, VValueSingle& out) const;
    // The century window (selector 531): pivot 0 means none is set; both
    // 0 when the engine answers an error.
    void GetDateWindow(int32_t* pivot, int32_t* baseCentury) const;
    // The engine query behind VSystem::EngineCall; this side defines no
    // query, so the answer is null.
    void* QueryValue(int32_t value) const;

    // --- processes (0 as a process means the current one) ---
    int32_t GetCurrentProcess() const;
    void PauseProcess(int32_t process) const;
    void ResumeProcess(int32_t process) const;
    void DelayProcess(int32_t ticks, int32_t process) const;
    // Attaches a toolbox window to a process.
    void SetWindowProcess(void* window, int32_t process) const;
    // Starts a process with the procedure as its body; its number, or 0
    // when the engine started none.
    int32_t NewProcess(VProcessProcedure procedure, const VString& name, int32_t stackSize,
        bool hidden) const;
    // count >= 1: that many time-slice checks (selector -93); below 1: one
    // immediate yield (selector -122). Each call has a block of its own.
    void CallHostRepeated(int32_t count) const;

    // --- picture conversions (VEngineConversions.h) ---
    // The host's conversion of a QuickDraw picture (toolbox handle, header
    // words in machine order) to an enhanced metafile or a Windows
    // metafile; null when the host makes none. The caller owns the result.
    NativeMetafile* ConvertPictToEmf(Handle picture) const;
    NativeWinMetafile* ConvertPictToWmf(Handle picture) const;
    // A new QuickDraw picture handle made of picture data of a data kind (1:
    // the toolbox picture handle; 2: the enhanced metafile), followed by six
    // zero bytes counted in its size word; null for any other kind, without
    // data, or when the conversion cannot be made.
    Handle ConvertPictureData(int32_t dataKind, void* data) const;
    // A new handle holding the text in a character set (0: Mac Roman),
    // without terminator, sized to the converted bytes; texts of any
    // length go whole. Null when memory is short.
    static Handle MakeTextHandle(const VString& text, int32_t charSet);

private:
    VHostEntryPoint fEntryPoint;
    std::unique_ptr<VChainListOf<VObject*>> fObjects;
    std::unique_ptr<VMacResFile> fResourceFile;
    std::unique_ptr<VMacResFile> extraResourceFile;
    std::unique_ptr<VDesignResFile> designResFile;
    std::unique_ptr<VString> structureName;
    std::unique_ptr<VString> dataName;
    uint32_t clientVersion = 0;
    bool compiled = false;
    bool useProgramFolder = false;
    bool noProgress = false;
};

// The one engine bridge; null outside the framework's start-up and shutdown.
extern VEngine* gEngine;
