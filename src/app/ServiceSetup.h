// Start-up of the embedded outside services from the game's settings: the
// one place where the settings meet the backends. The program makes an
// EmbeddedServices from this before the first scene loads; tests make their
// own, with inline workers and short delays.
#pragma once

#include <filesystem>
#include <string>

#include "backends/EmbeddedServices.h"
#include "services/ServiceSettings.h"

// dataDir: the per-device folder (empty: everything in memory for the run).
// headless: full-screen ads close by themselves after the settings' delay,
// and the services work on the main thread (inline), so that a headless run,
// which turns frames as fast as it can, sees every result on the frame its
// delay says, run after run. With a window they work on their own threads.
// server: HOST:PORT of a room server that keeps the player, the leaderboards
// and the cloud records (empty: they stay on this device). Those wait on the
// network, so they work on their own threads even headless.
s3d::EmbeddedServicesConfig embeddedServicesConfig(const ServiceSettings& settings,
                                                   const std::filesystem::path& dataDir, bool headless,
                                                   const std::string& server = {});
