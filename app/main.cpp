// The main program of the instrument.
#include "app/celvane_app.h"
#include "platform/display/signal_watcher.h"

namespace {
// Runs before the libraries' and the program's own initialisation: an
// interrupt or termination signal that comes while the program starts waits
// for the watcher app_main sets up, and ends the program through its normal
// exit rather than by the signal.
void HoldEndSignals(int, char**, char**) {
    plat::hold_end_signals();
}
[[gnu::section(".preinit_array"),
  gnu::used]] void (*const kHoldEndSignals)(int, char**, char**) = HoldEndSignals;
}  // namespace

int main(int argc, char** argv) {
    // The application lives in main's frame, so that its frame, windows and
    // threads end before the platform's own statics do.
    CCelvaneApp theApp;
    // Its debug output goes to the device root's log, as with make run.
    plat::log_debug_output_in_device_root();
    // A signal's exit ends the process soon after the settings are saved.
    theApp.EndProcessSoonAfterSaves();
    // app_main powers the hardware on before the program starts; an
    // interrupt or termination signal closes the program as its user would.
    return plat::app_main(theApp, argc, argv);
}
