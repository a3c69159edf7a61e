#include "instrument/device_port.h"

#include "core/app_commands.h"
#include "core/screen_ids.h"

CDevicePort::CDevicePort() : ring_(std::make_unique<CByteRing>()) {}

CDevicePort::~CDevicePort() = default;

void CDevicePort::SignalStop() {
    if (stop_event_) stop_event_.set();
}

void CDevicePort::Stop() {
    SignalStop();
    Close();
    if (thread_) thread_.join(1000);
}

int CDevicePort::Start() {
    line_event_ = plat::Event(false, false);
    port_mutex_ = plat::Mutex(false);
    return 1;
}

bool CDevicePort::ShowModeSelection() {
    if (!owner_) return false;
    CModeBase* screen = owner_->FindMode(kScreenModeSelect);
    return screen && PostCommandObject<kCmdSwitchMode>(owner_->GetPortWindow(), screen);
}
