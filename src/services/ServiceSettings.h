// Every setting of the game's outside services, with working defaults, in
// one place: the identifiers of the game's accounts (leaderboard, cloud
// database address, ad application and units for both platforms, test
// mode), the ad network's published test units, the store's web address and
// the sister game's package identifier, and how the embedded services
// behave (latencies, the headless close of full-screen ads, the player's
// profile name). The identifiers are the game's own, made for the embedded
// services; they name no outside account. The command line may change the
// database address (and the data folder) before the services start.
#pragma once

#include <string>
#include <vector>
#include <string_view>

struct ServiceSettings {
  // --- Game services ---
  std::string leaderBoardId = "snakes3d.leaderboard.best-scores";
  // The leaderboard's name as the platform's screen shows it to players.
  // The score is the number of games a player has won.
  std::string leaderBoardTitle = "Most games won";
  // The player's name on the local profile; empty takes the system account's.
  std::string profileName;

  // --- Cloud records ---
  // "sqlite:FILE" or a "file:" address; a relative file lives in the data folder.
  std::string cloudDBURL = "sqlite:cloud-records.db";

  // --- Advertising ---
  bool isAdsTesting = false;
  std::string aAdUnitId = "house:snakes3d:app:android";
  std::string iOsAdUnitId = "house:snakes3d:app:ios";
  std::string aBannerId = "house:snakes3d:unit:android-banner";
  std::string aFullBannerId = "house:snakes3d:unit:android-interstitial";
  std::string aRwdVideoId = "house:snakes3d:unit:android-rewarded";
  std::string iOsBannerId = "house:snakes3d:unit:ios-banner";
  std::string iOsFullBannerId = "house:snakes3d:unit:ios-interstitial";
  std::string iOsRwdVideoId = "house:snakes3d:unit:ios-rewarded";
  // Our house ad network's identifiers: "house:PUBLISHER:app:NAME" for an
  // application, "house:PUBLISHER:unit:NAME" for an ad unit.
  // The network's published test units: always served, marked as tests.
  std::string testBannerUnit = "house:test:unit:banner";
  std::string testInterstitialUnit = "house:test:unit:interstitial";
  std::string testRewardedUnit = "house:test:unit:rewarded";

  // --- Store pages ---
  std::string storeWebAddress = "https://store.snakes3d.example";
  std::string sisterGamePackageId = "com.orvek.zorvane";
  // What the house ads promote: the maker's other games, never this one
  // (its players have it already).
  struct HouseGame {
    std::string title;
    std::string text;
    std::string packageId;
  };
  std::vector<HouseGame> houseGames = {
      {"Zorvane", "A new adventure from the makers of Snakes3D. Free to play.", "com.orvek.zorvane"},
      {"Pebble Harbour", "Build a fishing town, one dock at a time.", "com.orvek.pebbleharbour"},
      {"Lantern Climb", "A puzzle tower of a hundred floors. How high can you go?", "com.orvek.lanternclimb"},
  };

  // --- How the embedded services behave ---
  // The only place these values are set: the services' set-up hands them to
  // the embedded services, whose own configurations hold no defaults.
  double adLoadSeconds = 0.5;
  double rewardedVideoSeconds = 5;
  // Headless runs close interstitials and rewarded videos by themselves this
  // long after they can be closed, so that nothing waits for ever.
  double headlessAdAutoCloseSeconds = 3;
  double signInSeconds = 0.3;
  double scoreReportSeconds = 0.2;
  double pushInboxPollSeconds = 2;

  // The store page of a package: the store's address, the path
  // "/store/apps/details" and the query key "id".
  std::string storePageAddress(std::string_view packageId) const;

  // The process's settings.
  static ServiceSettings& current();
};
