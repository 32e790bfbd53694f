// The notification-area icon and its menu: show or hide the control window, exit.
#pragma once

#include <QMenu>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <string>

namespace gui {

class TrayIcon {
public:
    TrayIcon(const QIcon& icon, const std::string& tip, std::function<void()> toggleGui,
             std::function<void()> exit);
    static bool Available();
    void SetMenuItemText(int index, const std::string& text);

private:
    QMenu menu_;
    QAction* toggle_ = nullptr;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace gui
