// Program lists in the profile, program buttons, running programs and the dialogs' rules.
#include "rover/UserPrograms.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace rover {
namespace {

// Delay before the "no programming" message in CanOpenDialog.
constexpr int kNoProgrammingPauseMs = 200;

std::string Numbered(const char* pattern, int n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, n);
    return buf;
}

}  // namespace

// With no interface the count is 0, so CheckAddModify finds no powered port and always asks the
// no-motors question.
int UserPrograms::PortCount() const {
    switch (rover_.State().interfaceKind) {
        case InterfaceKind::InterfaceB:
            return kPortCount;
        case InterfaceKind::Rcx:
            return 3;
        default:
            return 0;
    }
}

void UserPrograms::LoadUserCommands() {
    // Commands load only in local mode on Interface B, from keys Move01..Move04; an empty key
    // leaves its slot reset, and anyCommand_ ends true when at least one key had text.
    if (LocalMode() != 1 || rover_.State().interfaceKind != InterfaceKind::InterfaceB) return;
    anyCommand_ = false;
    for (int i = 0; i < 4; ++i) {
        commands_[i].reset();
        const std::string text = profile_.GetString(kDactaSection, Numbered("Move%02d", i + 1));
        if (text.empty()) continue;
        commands_[i] = ParseUserCommand(text);
        anyCommand_ = true;
    }
}

bool UserPrograms::LoadUserPrograms() {
    if (earthSite_) return true;
    // The stored count is capped at kMaxUserPrograms, and a negative count is treated as 0 below.
    const int stored = std::min(profile_.GetInt(Section(), "NumUserPrograms", 0), kMaxUserPrograms);
    const int first = FirstUserProgram();
    const int count = first + std::max(stored, 0);
    list_.assign(static_cast<std::size_t>(count), UserProgram{});
    // The first `first` positions are generated entries named "Program n on RCX" whose ports all
    // get rcxProgramOnTime_ as duration; profile key UserProgram01 fills position first.
    for (int j = 0; j < first; ++j) {
        list_[j].name = Numbered("Program %d on RCX", j + 1);
        list_[j].duration.fill(rcxProgramOnTime_);
    }
    for (int j = first; j < count; ++j) {
        const std::string text =
            profile_.GetString(Section(), Numbered("UserProgram%02d", j - first + 1));
        // A missing key still takes its place, with zero powers and a name built from the list
        // position rather than the key number; for example, with first = 3, a missing
        // UserProgram01 becomes "unknown command 3".
        if (text.empty())
            list_[j].name = Numbered("unknown command %d", j);
        else
            list_[j] = ParseUserProgram(text);
    }
    SetCurrUserProgram(profile_.GetInt(Section(), "CurrUserProgram", 0));
    names_.clear();
    for (const UserProgram& p : list_) names_.push_back(p.name);
    // Without a handler the load counts as accepted.
    return listChanged_ ? listChanged_(names_) : true;
}

void UserPrograms::SetCurrUserProgram(int position) {
    const int n = static_cast<int>(list_.size());
    // An empty list gives position 0; otherwise the stored value is clamped into the list.
    currUserProgram_ = n == 0 ? 0 : std::clamp(position, 0, n - 1);
}

void UserPrograms::SaveUserPrograms() {
    if (earthSite_) return;
    const int first = FirstUserProgram();
    // Only entries after the generated ones are written, as UserProgram01 onward.
    const int users = std::max(static_cast<int>(list_.size()) - first, 0);
    SetCurrUserProgram(currUserProgram_);
    // Programs in the RCX list are written with ports A..C only.
    const int ports = UsesRcxList() ? 3 : kPortCount;
    const std::string section = Section();
    profile_.Edit([&](core::ProfileEdit& e) {
        e.WriteInt(section, "NumUserPrograms", users);
        e.WriteInt(section, "CurrUserProgram", currUserProgram_);
        for (int k = 0; k < users; ++k)
            e.WriteString(section, Numbered("UserProgram%02d", k + 1),
                          FormatUserProgram(list_[first + k], ports));
        // A deleted program must not come back at the next load.
        e.RemoveKey(section, Numbered("UserProgram%02d", users + 1));
        return true;
    });
}

void UserPrograms::LoadProgramButtons() {
    ProgramButtonSet& set = buttons_.Local();
    const InterfaceKind kind = rover_.State().interfaceKind;
    if (kind == InterfaceKind::None) return;
    for (int i = 0; i < kProgramButtons; ++i) {
        // Only buttons still at -1 are filled; button i defaults to position i, and a stored
        // position outside the list leaves the button at -1.
        if (set[i] != -1) continue;
        const int v = profile_.GetInt(Section(), Numbered("ProgramButton%d", i + 1), i);
        set[i] = v >= 0 && v < static_cast<int>(list_.size()) ? v : -1;
    }
}

void UserPrograms::SaveProgramButton(int button) {
    const InterfaceKind kind = rover_.State().interfaceKind;
    // Button positions are written only in local mode, off Earth sites, with an interface present.
    if (button < 0 || button >= kProgramButtons || LocalMode() != 1 || earthSite_ ||
        kind == InterfaceKind::None)
        return;
    profile_.WriteInt(Section(), Numbered("ProgramButton%d", button + 1), buttons_.Local()[button]);
}

void UserPrograms::RunUserProgram(const std::string& name) {
    if (earthSite_) return;
    const InterfaceKind kind = rover_.State().interfaceKind;
    // The loop does not stop at a match, so each entry with this name is run in turn.
    for (std::size_t pos = 0; pos < list_.size(); ++pos) {
        const UserProgram& p = list_[pos];
        if (p.name != name) continue;
        // The move code of a program is its list position past kFirstProgramCode.
        const int code = kFirstProgramCode + static_cast<int>(pos);
        if (kind == InterfaceKind::InterfaceB) {
            rover_.BeginMove(code);
            Redraw();
            MoveRecord powers;
            bool any = false;
            for (int j = 0; j < kPortCount; ++j) {
                // A port whose duration is 0 or below is sent power 0; if no port has a positive
                // duration, the move is still begun but nothing is sent.
                powers.ports[j] = p.duration[j] > 0 ? p.power[j] : 0;
                any = any || p.duration[j] > 0;
            }
            if (any && ifb_) {
                // The box is kept alive and restarted before the move's powers go out.
                ifb_->IfbKeepAlive();
                ifb_->IfbRestart();
                ifb_->IfbSendMove(powers);
            }
        } else if (kind == InterfaceKind::Rcx) {
            // On the RCX any running task or motor is stopped and the rover shown idle before the
            // entry is started.
            if (rcx_) rcx_->RcxStopAll();
            rover_.BeginMove(Idle);
            Redraw();
            if (IsSlotEntry(static_cast<int>(pos))) {
                // Nothing on this side times a slot program.
                if (rcx_) rcx_->RcxRunSlot(static_cast<int>(pos));
                // A slot program leaves the current move at Idle.
                continue;
            }
            rover_.BeginMove(code);
            Redraw();
            // Only ports A..C are driven on the RCX, and only when one of them has a non-zero
            // duration.
            if ((p.duration[0] > 0 || p.duration[1] > 0 || p.duration[2] > 0) && rcx_)
                rcx_->RcxSetMotors(p.power[0], p.power[1], p.power[2]);
        }
    }
}

void UserPrograms::RequestUserProgram(const std::string& name) {
    if (name.empty()) return;
    // The stored name is cut to kMaxProgramName characters; local mode 0 hands it to the remote
    // request handler, and an Earth site in local mode runs nothing.
    pending_ = name.substr(0, kMaxProgramName);
    if (LocalMode() == 0) {
        if (remoteRequest_) remoteRequest_(pending_);
    } else if (!earthSite_) {
        RunUserProgram(pending_);
    }
}

bool UserPrograms::IsSlotEntry(int position) const {
    // The first kSlotEntries positions count as slot entries only while the RCX list is in use.
    return UsesRcxList() && position >= 0 && position < kSlotEntries;
}

bool UserPrograms::CanOpenDialog() {
    const InterfaceKind kind = rover_.State().interfaceKind;
    if ((kind == InterfaceKind::InterfaceB || kind == InterfaceKind::Rcx) && LocalMode() == 1)
        return true;
    // Unlike the sensor messages, this refusal plays no sound, only a pause before the box.
    clock_.SleepMs(kNoProgrammingPauseMs);
    alerts_.Show(kNoProgramming);
    return false;
}

void UserPrograms::SaveAndReload() {
    // The reload rebuilds names_ from the saved list, re-clamps the current program and notifies
    // the list handler.
    SaveUserPrograms();
    LoadUserPrograms();
}

int UserPrograms::Add(int selected, const UserProgram& program) {
    if (LocalMode() != 1) {
        alerts_.Show(kAddLocalOnly);
        return -1;
    }
    const int first = FirstUserProgram();
    const int count = static_cast<int>(list_.size());
    // The new program goes after the selection, or at first when nothing is selected, and never
    // before first; for example, with first = 3, selected 0 gives 1, raised to 3, while selected 6
    // in a list of 7 gives 7, the end.
    int at = selected < 0 ? first : std::min(selected + 1, count);
    at = std::max(at, first);
    list_.insert(list_.begin() + at, program);
    ProgramButtonSet& set = buttons_.Local();
    // Buttons at or after the insertion point shift up so they keep their programs, and free
    // buttons (-1) stay free; the first free button then gets the new entry.
    for (int& b : set)
        if (b >= at) ++b;
    for (int i = 0; i < kProgramButtons; ++i) {
        if (set[i] != -1) continue;
        set[i] = at;
        break;
    }
    for (int i = 0; i < kProgramButtons; ++i) SaveProgramButton(i);
    SaveAndReload();
    return at;
}

bool UserPrograms::MayChange(int position, const char* localOnly, const char* slotEntry) {
    if (LocalMode() != 1) {
        alerts_.Show(localOnly);
        return false;
    }
    if (IsSlotEntry(position)) {
        alerts_.Show(slotEntry);
        return false;
    }
    // A position outside the list is refused without a message.
    return position >= 0 && position < static_cast<int>(list_.size());
}

bool UserPrograms::Modify(int position, const UserProgram& program) {
    if (!MayChange(position, kEditLocalOnly, kCannotEditSlot)) return false;
    list_[position] = program;
    SaveAndReload();
    return true;
}

bool UserPrograms::Delete(int position) {
    if (!MayChange(position, kDeleteLocalOnly, kCannotDeleteSlot)) return false;
    list_.erase(list_.begin() + position);
    // A button on the deleted entry is freed, and buttons on later entries shift down one place.
    for (int& b : buttons_.Local()) {
        if (b == position)
            b = -1;
        else if (b > position)
            --b;
    }
    for (int i = 0; i < kProgramButtons; ++i) SaveProgramButton(i);
    SaveAndReload();
    return true;
}

UserPrograms::DialogResult UserPrograms::CheckAddModify(const UserProgram& program,
                                                        const std::string& openedName) {
    if (program.name.empty()) {
        alerts_.Show(kGiveName);
        return DialogResult::Stay;
    }
    // Keeping the name the dialog was opened with is allowed, so a modified program may keep its
    // own name.
    if (program.name != openedName &&
        std::find(names_.begin(), names_.end(), program.name) != names_.end()) {
        alerts_.Show(kDuplicateName);
        return DialogResult::Stay;
    }
    const int ports = PortCount();
    for (int j = 0; j < ports; ++j) {
        const int p = program.power[j];
        // Saving goes ahead without a question when some port among the first PortCount has a
        // power of 1..7 in size and a non-zero duration.
        if (p != 0 && p >= -kMaxPower && p <= kMaxPower && program.duration[j] != 0)
            return DialogResult::Save;
    }
    // Yes saves anyway, No discards the dialog's changes, and Cancel or any other answer keeps the
    // dialog open.
    switch (
        alerts_.Show(kNoMotorsWarning, platform::Buttons::YesNoCancel, platform::Icon::Warning)) {
        case platform::Answer::Yes:
            return DialogResult::Save;
        case platform::Answer::No:
            return DialogResult::Discard;
        default:
            return DialogResult::Stay;
    }
}

std::optional<int> UserPrograms::ReadFieldNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const char* start = text.c_str() + i;
    char* end = nullptr;
    // A field with no digits after the spaces gives nothing, and trailing text is ignored, so "
    // 12abc" reads as 12; values beyond the int range are clamped.
    const long v = std::strtol(start, &end, 10);
    if (end == start) return std::nullopt;
    return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

}  // namespace rover
