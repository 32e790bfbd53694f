// Qt sound effects.
#include "platform/qt/QtSound.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#ifdef SANDPIPER_HAVE_QT_MULTIMEDIA
#include <QSoundEffect>
#endif

namespace platform::qt {

#ifdef SANDPIPER_HAVE_QT_MULTIMEDIA
QtSound::QtSound() : effect_(std::make_unique<QSoundEffect>()) {}
QtSound::~QtSound() = default;

bool QtSound::Play(const std::string& path, bool async) {
    const QString file = QString::fromStdString(path);
    // A missing path or a directory returns false before the current sound is stopped.
    if (!QFileInfo(file).isFile()) return false;
    effect_->stop();
    effect_->setSource(QUrl::fromLocalFile(file));
    // play returns at once; loading and playback continue in Qt's event processing.
    effect_->play();
    if (!async) {
        // Synchronous play: wait until the effect stops, bounded by ten seconds.
        QEventLoop wait;
        // Both this connection and the timer below use wait as context, so they go away when Play
        // returns and cannot quit a later loop.
        QObject::connect(effect_.get(), &QSoundEffect::playingChanged, &wait, [&] {
            if (!effect_->isPlaying()) wait.quit();
        });
        QTimer::singleShot(10000, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return true;
}

void QtSound::Stop() {
    effect_->stop();
}
#else
// Without Qt Multimedia nothing plays and Play always returns false.
QtSound::QtSound() = default;
QtSound::~QtSound() = default;
bool QtSound::Play(const std::string&, bool) {
    return false;
}
void QtSound::Stop() {}
#endif

}  // namespace platform::qt
