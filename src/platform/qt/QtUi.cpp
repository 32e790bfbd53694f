// Qt message boxes.
#include "platform/qt/QtUi.h"

#include <QFileDialog>
#include <QMessageBox>

namespace platform::qt {

// Maps the request's icon and buttons to Qt's, runs the box modally and maps the clicked button
// back; Icon::None leaves the box without an icon.
Answer QtUi::ShowMessageBox(const MessageBoxRequest& request) {
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(request.caption));
    box.setText(QString::fromStdString(request.text));
    switch (request.icon) {
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case Icon::None:
            break;
    }
    QMessageBox::StandardButtons buttons;
    switch (request.buttons) {
        case Buttons::Ok:
            buttons = QMessageBox::Ok;
            break;
        case Buttons::OkCancel:
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case Buttons::YesNo:
            buttons = QMessageBox::Yes | QMessageBox::No;
            break;
        case Buttons::YesNoCancel:
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        case Buttons::RetryCancel:
            buttons = QMessageBox::Retry | QMessageBox::Cancel;
            break;
        case Buttons::AbortRetryIgnore:
            buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
            break;
    }
    box.setStandardButtons(buttons);
    // exec returns the standard button clicked. Cancel has no case of its own, so Cancel, like
    // Escape and the close box, falls through to SafeAnswer.
    switch (box.exec()) {
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Retry:
            return Answer::Retry;
        case QMessageBox::Abort:
            return Answer::Abort;
        case QMessageBox::Ignore:
            return Answer::Ignore;
        default:
            return SafeAnswer(request);  // closed with Escape or the close box
    }
}

// Uses Qt's static dialogs with no parent window, passing the filter unchanged in Qt's filter
// syntax. Cancelling yields an empty path, reported as nullopt, so an empty string is never
// returned as a choice.
std::optional<std::string> QtUi::ShowFileDialog(const FileDialogRequest& request) {
    const QString caption = QString::fromStdString(request.caption);
    const QString dir = QString::fromStdString(request.directory);
    const QString filter = QString::fromStdString(request.filter);
    QString path = request.save ? QFileDialog::getSaveFileName(nullptr, caption, dir, filter)
                                : QFileDialog::getOpenFileName(nullptr, caption, dir, filter);
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

}  // namespace platform::qt
