// Tray icon menu.
#include "gui/TrayIcon.h"

namespace gui {

TrayIcon::TrayIcon(const QIcon& icon, const std::string& tip, std::function<void()> toggleGui,
                   std::function<void()> exit)
    : icon_(std::make_unique<QSystemTrayIcon>(icon)) {
    // The show/hide entry is the default action, and a double-click on the icon triggers it
    // through the connection below.
    toggle_ = menu_.addAction("&Show SP GUI", std::move(toggleGui));
    menu_.setDefaultAction(toggle_);
    menu_.addSeparator();
    menu_.addAction("&Exit", std::move(exit));
    icon_->setContextMenu(&menu_);
    // Only the first 64 bytes of the tip are used.
    icon_->setToolTip(QString::fromStdString(tip.substr(0, 64)));
    // The lambda captures this, and the connection lasts as long as icon_, which this object owns.
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::DoubleClick) toggle_->trigger();
                     });
    icon_->show();
}

bool TrayIcon::Available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::SetMenuItemText(int index, const std::string& text) {
    // Only index 0, the show/hide entry, can be renamed; any other index is ignored.
    if (index == 0) toggle_->setText(QString::fromStdString(text));
}

}  // namespace gui
