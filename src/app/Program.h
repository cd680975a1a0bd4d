// The whole program behind main(): reads the command line, opens the data
// folder, starts the embedded services and the long-lived services objects
// (as the boot scene would), then runs a scene or autoplay. main.cpp only
// calls it; the tests call it too, one case per process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace app {

// args are the arguments after the program's name; answers the exit status.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace app
