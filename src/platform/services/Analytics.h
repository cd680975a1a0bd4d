// The analytics service as the scripts see it: custom events made of a
// name and text entries, queued and sent when flushed.
#pragma once

#include <map>
#include <string>

namespace s3d {

class Analytics {
 public:
  virtual ~Analytics() = default;
  // Queues the event; false (and a log line) when it was refused.
  virtual bool logEvent(const std::string& name, const std::map<std::string, std::string>& parameters) = 0;
  // Sends every queued event now.
  virtual void flush() = 0;
};

}  // namespace s3d
