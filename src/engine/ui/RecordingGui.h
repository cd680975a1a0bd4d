// A test driver for the immediate-mode GUI: it records what each pass laid
// out and answers true for a button a test asked to click in the next pass.
#pragma once

#include "platform/ui/Gui.h"

#include <string>
#include <vector>

namespace s3d {

class RecordingGui final : public Gui {
 public:
  struct Call {
    enum class Kind { BeginHorizontal, EndHorizontal, Button, Label } kind;
    std::string text;  // the style, the label or the text
  };

  // The next pass answers true for the first button with this label.
  void clickNext(std::string label) { pendingClicks_.push_back(std::move(label)); }
  // What the last complete pass laid out.
  const std::vector<Call>& lastPass() const { return lastPass_; }
  // Called by the GUI pass around each frame's onGui calls.
  void beginPass();
  void endPass();

  void beginHorizontal(std::string_view style) override;
  void endHorizontal() override;
  bool button(std::string_view label) override;
  void label(std::string_view text) override;

 private:
  std::vector<Call> current_;
  std::vector<Call> lastPass_;
  std::vector<std::string> pendingClicks_;
  std::vector<std::string> clicksThisPass_;
};

}  // namespace s3d
