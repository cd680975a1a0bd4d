// Device and application services for the scripts: quitting, opening a web
// address in the browser, network reachability, the application's package
// identifier and keeping the screen awake. The engine side (replacing the
// browser, forcing reachability in tests) is engine/device/DeviceControl.h.
#pragma once

#include <string>
#include <string_view>

namespace s3d {

enum class Reachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

class Device {
 public:
  // Asks the application to end; the main loop stops after the current frame.
  static void quit();
  static bool quitRequested();

  // Opens an http:// or https:// address (scheme in any case, a host
  // present, no spaces or control characters) in the desktop's browser,
  // without a shell: the address is one argument of xdg-open. Anything else
  // is refused with a log line. False when refused or when the browser could
  // not be started; true does not wait for the browser.
  static bool openUrl(std::string_view url);

  // ViaLocalAreaNetwork when some interface other than loopback is up and
  // running with an IPv4 or IPv6 address that is not link-local (169.254/16,
  // fe80::/10: every interface that is up has one); else NotReachable.
  // There is no carrier network on a desktop.
  static Reachability reachability();

  // The package identifier, "com.orvek.snakes3d" unless the engine set another.
  static std::string applicationIdentifier();

  // A request to the front end: keep the display from sleeping. The window
  // applies it; headless runs only keep the flag.
  static void setKeepScreenAwake(bool keepAwake);
  static bool keepScreenAwake();
};

}  // namespace s3d
