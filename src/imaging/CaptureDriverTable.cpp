// A capture window that routes each connection to the service owning the driver index.
#include "imaging/CaptureDriverTable.h"

#include <array>

namespace imaging {
namespace {

// One window per service is created on first use, and every call is forwarded to the window that
// connected last. With no connection, queries return false or an empty name and commands do
// nothing.
class RoutedWindow final : public platform::CaptureWindow {
public:
    RoutedWindow(std::vector<platform::CaptureService*> services, int left, int top, int width,
                 int height)
        : services_(std::move(services)),
          windows_(services_.size()),
          place_{left, top, width, height} {}

    bool Connect(int driver) override {
        // The earlier connection is dropped first, so a failed Connect leaves nothing connected.
        Disconnect();
        for (std::size_t i = 0; i < services_.size(); ++i) {
            platform::CaptureDriverInfo info;
            // Services are asked in order, and the first one that describes the index owns it,
            // just as in CaptureDriverTable::DescribeDriver.
            if (!services_[i]->DescribeDriver(driver, info)) continue;
            // The window opens at the last place given to the constructor or Move, and it is kept
            // for later connections.
            if (!windows_[i])
                windows_[i] =
                    services_[i]->CreateWindow(place_[0], place_[1], place_[2], place_[3]);
            if (windows_[i] && windows_[i]->Connect(driver)) {
                active_ = windows_[i].get();
                return true;
            }
            // If the owning service cannot create or connect a window, later services are not
            // tried, even if they also describe that index.
            return false;
        }
        return false;
    }
    void Disconnect() override {
        if (active_) active_->Disconnect();
        active_ = nullptr;
    }
    bool IsConnected() const override { return active_ && active_->IsConnected(); }
    std::string DriverName() const override { return active_ ? active_->DriverName() : ""; }
    bool GetFormat(platform::VideoFormat& f) const override {
        return active_ && active_->GetFormat(f);
    }
    bool SetFormat(const platform::VideoFormat& f) override {
        return active_ && active_->SetFormat(f);
    }
    bool GetCapabilities(platform::CaptureCapabilities& caps) const override {
        return active_ && active_->GetCapabilities(caps);
    }
    bool Grab(const platform::FrameCallback& onFrame) override {
        return active_ && active_->Grab(onFrame);
    }
    void ShowPreview(bool shown) override {
        if (active_) active_->ShowPreview(shown);
    }
    void Move(int left, int top, int width, int height) override {
        // place_ is updated even without a connection, so a window created later opens at the new
        // place.
        place_ = {left, top, width, height};
        if (active_) active_->Move(left, top, width, height);
    }
    bool OpenFormatDialog() override { return active_ && active_->OpenFormatDialog(); }
    bool OpenSourceDialog() override { return active_ && active_->OpenSourceDialog(); }

private:
    std::vector<platform::CaptureService*> services_;
    std::vector<std::unique_ptr<platform::CaptureWindow>> windows_;
    platform::CaptureWindow* active_ = nullptr;
    std::array<int, 4> place_;
};

}  // namespace

bool CaptureDriverTable::DescribeDriver(int n, platform::CaptureDriverInfo& info) {
    // The first service that describes n answers, and later services are not asked.
    for (auto* service : services_)
        if (service->DescribeDriver(n, info)) return true;
    return false;
}

std::unique_ptr<platform::CaptureWindow> CaptureDriverTable::CreateWindow(int left, int top,
                                                                          int width, int height) {
    // Each window receives its own copy of the service list; the services themselves are shared.
    return std::make_unique<RoutedWindow>(services_, left, top, width, height);
}

}  // namespace imaging
