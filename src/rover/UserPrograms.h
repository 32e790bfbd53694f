// User programs and user commands: the program list in use (Interface B's from DACTA_COMMAND,
// or the RCX's five slot entries and its programs from COMMAND), the five program buttons per
// localMode, running and requesting programs, and the logic of the User Programs and
// Add/Modify dialogs (their forms live with the control window).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ModePair.h"
#include "core/Profile.h"
#include "platform/Clock.h"
#include "rover/DriverOps.h"
#include "rover/RcxDriver.h"
#include "rover/Rover.h"
#include "rover/RoverAlerts.h"
#include "rover/UserProgram.h"

namespace rover {

inline constexpr char kDactaSection[] = "DACTA_COMMAND";
inline constexpr char kCommandSection[] = "COMMAND";
inline constexpr int kSlotEntries = 5;
inline constexpr int kProgramButtons = 5;
// A profile can name any count; more programs than this are not read.
inline constexpr int kMaxUserPrograms = 999;

inline constexpr char kNoProgramming[] =
    "Programming is not available because no LEGO interface is present!";
inline constexpr char kAddLocalOnly[] = "Programs can be added in local mode only!";
inline constexpr char kEditLocalOnly[] = "Programs can be edited in local mode only!";
inline constexpr char kDeleteLocalOnly[] = "Programs can be deleted in local mode only!";
inline constexpr char kCannotEditSlot[] = "Cannot edit program in RCX slot!";
inline constexpr char kCannotDeleteSlot[] = "Cannot delete program from RCX slot!";
inline constexpr char kGiveName[] = "Give a name to your program!";
inline constexpr char kDuplicateName[] =
    "You already have a program with this name!\nGive a different name to your program!";
inline constexpr char kNoMotorsWarning[] =
    "WARNING: This program does not turn on any of the motor ports.\nDo you still want to save "
    "this program?";

using ProgramButtonSet = std::array<int, kProgramButtons>;

class UserPrograms {
public:
    UserPrograms(core::Profile& profile, Rover& rover, platform::Clock& clock)
        : profile_(profile), rover_(rover), clock_(clock) {
        buttons_.Local().fill(-1);
        buttons_.Remote().fill(-1);
    }

    void SetDrivers(IfbOperations* ifb, RcxDriver* rcx) { ifb_ = ifb, rcx_ = rcx; }
    void SetAlerts(RoverAlerts alerts) { alerts_ = std::move(alerts); }
    void SetEarthSite(bool earthSite) { earthSite_ = earthSite; }
    void SetLocalMode(std::function<int()> localMode) { localMode_ = std::move(localMode); }
    void SetRcxProgramOnTime(int seconds) { rcxProgramOnTime_ = seconds; }
    // Redraws after the current move changed.
    void SetRedraw(std::function<void()> fn) { redraw_ = std::move(fn); }
    // The web page's program option list is rebuilt with the names; its result is the load's.
    void SetListChanged(std::function<bool(const std::vector<std::string>&)> fn) {
        listChanged_ = std::move(fn);
    }
    // A request made while the window operates a remote station goes to the link client.
    void SetRemoteRequest(std::function<void(const std::string&)> fn) {
        remoteRequest_ = std::move(fn);
    }

    void LoadUserCommands();
    bool LoadUserPrograms();
    void SaveUserPrograms();
    void LoadProgramButtons();
    void SaveProgramButton(int button);
    void RunUserProgram(const std::string& name);
    void RequestUserProgram(const std::string& name);

    const std::vector<UserProgram>& List() const { return list_; }
    const std::vector<std::string>& Names() const { return names_; }
    int CurrUserProgram() const { return currUserProgram_; }
    void SetCurrUserProgram(int position);
    ProgramButtonSet& Buttons(int localMode) { return buttons_[localMode]; }
    const std::string& PendingProgram() const { return pending_; }
    // User commands Move01..Move04 (Forward, Back, Right, Left); nothing when not defined.
    const std::optional<UserProgram>& Command(int code) const { return commands_[code - Forward]; }
    bool AnyCommandDefined() const { return anyCommand_; }

    // The User Programs dialog's logic.
    bool CanOpenDialog();
    bool IsSlotEntry(int position) const;
    // Inserts after the selected entry (-1: none); returns the new position or -1.
    int Add(int selected, const UserProgram& program);
    bool Modify(int position, const UserProgram& program);
    bool Delete(int position);

    // The Add/Modify dialog's OK: Save, Discard (close without saving) or Stay (dialog open).
    enum class DialogResult { Save, Discard, Stay };
    DialogResult CheckAddModify(const UserProgram& program, const std::string& openedName);
    // The Power and Duration fields: the number a text starts with, or nothing (unchanged).
    static std::optional<int> ReadFieldNumber(const std::string& text);

private:
    bool UsesRcxList() const { return rover_.State().interfaceKind != InterfaceKind::InterfaceB; }
    const char* Section() const { return UsesRcxList() ? kCommandSection : kDactaSection; }
    int FirstUserProgram() const { return UsesRcxList() ? kSlotEntries : 0; }
    int PortCount() const;
    int LocalMode() const { return localMode_ ? localMode_() : 1; }
    void Redraw() {
        if (redraw_) redraw_();
    }
    void SaveAndReload();
    // Modify and Delete: local mode only, never a slot entry, and a position in the list.
    bool MayChange(int position, const char* localOnly, const char* slotEntry);

    core::Profile& profile_;
    Rover& rover_;
    platform::Clock& clock_;
    IfbOperations* ifb_ = nullptr;
    RcxDriver* rcx_ = nullptr;
    RoverAlerts alerts_;
    bool earthSite_ = false;
    std::function<int()> localMode_;
    int rcxProgramOnTime_ = 15;
    std::function<void()> redraw_;
    std::function<bool(const std::vector<std::string>&)> listChanged_;
    std::function<void(const std::string&)> remoteRequest_;

    std::vector<UserProgram> list_;
    std::vector<std::string> names_;
    int currUserProgram_ = 0;
    core::ModePair<ProgramButtonSet> buttons_;
    std::string pending_;
    std::array<std::optional<UserProgram>, 4> commands_;
    bool anyCommand_ = false;
};

}  // namespace rover
