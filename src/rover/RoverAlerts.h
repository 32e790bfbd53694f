// How rover code shows its messages: a modal box through the Ui (whose bracket stops the main
// tick while it is up), after the warning sound where the message asks for it.
#pragma once

#include <functional>
#include <string>

#include "platform/Ui.h"

namespace rover {

inline constexpr char kRoverCaption[] = "SandPiper";

struct RoverAlerts {
    platform::Ui* ui = nullptr;
    // Stops any playing sound and plays "ouch.wav" from the sound folder.
    std::function<void()> ouch;

    platform::Answer Show(const std::string& text,
                          platform::Buttons buttons = platform::Buttons::Ok,
                          platform::Icon icon = platform::Icon::Warning) const {
        if (!ui) return platform::SafeAnswer({text, kRoverCaption, buttons, icon, {}});
        return ui->MessageBox({text, kRoverCaption, buttons, icon, {}});
    }
    void Ouch() const {
        if (ouch) ouch();
    }
};

}  // namespace rover
