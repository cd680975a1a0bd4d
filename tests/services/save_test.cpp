// The local save: its document, first run, missing elements, reset, the
// one-shot feedback permission, another key, a corrupt stored value, and
// one manager across scene loads.
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/SettingsStore.h"
#include "platform/core/GameObject.h"
#include "platform/audio/MasterGain.h"
#include "platform/storage/StoredSettings.h"
#include "board/GameConfi.h"
#include "services/SaveManager.h"
#include "support/ServicesFixture.h"
#include "support/SmallFileSystem.h"

namespace s3d {
namespace {

// Checks the save manager by comparing three things: the text in the settings store, the record in
// memory and the log. A test puts a value under a key, makes a manager, which loads as it wakes,
// then changes the record and saves. Between managers the old one is destroyed and a frame is run,
// because a second manager beside a living one is dropped. The later tests reopen the store on a
// small file system that refuses writes but can still be read. The default document is compared
// character by character, so a change of spacing or element order in the writer fails here.
constexpr const char* kDefaultDocument =
    "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n"
    "<GameData xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
    "  <volumeOn>true</volumeOn>\n"
    "  <isFeedBackDone>false</isFeedBackDone>\n"
    "</GameData>";

class SaveTest : public testing::ServicesTest {
 protected:
  // An empty key leaves the manager with its own default, and it wakes as soon as it is added.
  // With another key, waking is put off until the holder is made active.
  SaveManager& makeManager(const std::string& key = "") {
    GameObject& o = createObject("SaveManager");
    if (key.empty()) return o.addComponent<SaveManager>();
    // A scene that sets another key sets it before the manager wakes.
    GameObject& holder = createObject("Holder");
    // Must come before addComponent: on an active object the manager would wake there and load
    // under the default key.
    holder.setActive(false);
    SaveManager& m = holder.addComponent<SaveManager>();
    m.saveStringName = key;
    holder.setActive(true);
    // The first object was given no component on this path and is not needed.
    destroy(o);
    return m;
  }
  // Nests the elements rather than listing them: a depth of 2 gives "<x><x></x></x>".
  static std::string deepElements(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<x>";
    for (int i = 0; i < depth; ++i) text += "</x>";
    return text;
  }
  // Leaves out the two namespace attributes, so the text differs from the default document even
  // when it holds the same values.
  static std::string document(const std::string& children) {
    return "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<GameData>" + children + "</GameData>";
  }
};

TEST_F(SaveTest, TheFirstRunStoresTheDefaultDocument) {
  SaveManager& m = makeManager();
  EXPECT_EQ(SaveManager::Instance(), &m);
  EXPECT_EQ(StoredSettings::getString("Brannock_Data"), kDefaultDocument);
  ASSERT_NE(m.gameDataClass, nullptr);
  EXPECT_TRUE(m.gameDataClass->volumeOn);
  EXPECT_FALSE(m.gameDataClass->isFeedBackDone);
}

TEST_F(SaveTest, StoredDocumentsLoadOverTheDefaults) {
  struct Case {
    std::string children;
    bool volumeOn;
    bool isFeedBackDone;
  };
  // A missing element takes its default, true for volumeOn and false for isFeedBackDone. The third
  // case shows that 0 and 1 are read as booleans and that blanks around a value are ignored.
  const Case cases[] = {
      {"<isFeedBackDone>true</isFeedBackDone>", true, true},  // no volumeOn
      {"<volumeOn>false</volumeOn>", false, false},           // no isFeedBackDone
      {"<volumeOn>0</volumeOn><isFeedBackDone> 1 </isFeedBackDone>", false, true},
      {"<isFeedBackDone>true</isFeedBackDone><other>x</other>", true, true},  // unknown element skipped
  };
  for (const Case& c : cases) {
    // Stored before the manager is made, since the value is read while it wakes.
    StoredSettings::setString("Brannock_Data", document(c.children));
    SaveManager& m = makeManager();
    EXPECT_EQ(m.gameDataClass->volumeOn, c.volumeOn) << c.children;
    EXPECT_EQ(m.gameDataClass->isFeedBackDone, c.isFeedBackDone) << c.children;
    EXPECT_EQ(GameConfi::vol, c.volumeOn ? 1.0f : 0.0f) << "the game plays the saved sound: " << c.children;
    EXPECT_EQ(s3d::audio::masterGain(), c.volumeOn ? 1.0f : 0.0f) << "and so do the window's own sounds";
    destroy(m.gameObject());
    // Lets the destroyed manager go before the next pass; otherwise the new one would count as the
    // second and be dropped.
    run.frames(1);
  }
}

TEST_F(SaveTest, ASavedRecordSurvivesARestart) {
  SaveManager& m = makeManager();
  m.gameDataClass->isFeedBackDone = true;
  m.saveData();
  // The next run opens the same settings file.
  Engine::get().reset();
  // Closing and reopening the store makes the next manager read the record back from the file.
  storage::closeStoredSettings();
  ASSERT_TRUE(storage::openStoredSettings(dataDir));
  EXPECT_TRUE(makeManager().gameDataClass->isFeedBackDone);
}

TEST_F(SaveTest, ASecondManagerGoesAndTheFirstKeepsItsRecord) {
  SaveManager& first = makeManager();
  // The stored document still says true, so this unsaved false would be lost if the second manager
  // loaded the record again.
  first.gameDataClass->volumeOn = false;  // not saved yet
  GameObject& other = createObject("AnotherSaveManager");
  other.addComponent<SaveManager>();
  run.frames(1);
  EXPECT_EQ(SaveManager::Instance(), &first);
  EXPECT_EQ(GameObject::find("AnotherSaveManager"), nullptr);
  EXPECT_FALSE(SaveManager::Instance->gameDataClass->volumeOn);
}

TEST_F(SaveTest, ResetGoesBackToTheDefaults) {
  SaveManager& m = makeManager();
  m.userDoneFeedback();
  // Proves that userDoneFeedback changed the stored text; without that, the comparison after the
  // reset would show nothing.
  ASSERT_NE(StoredSettings::getString("Brannock_Data"), kDefaultDocument);
  m.resetSaveData();
  EXPECT_FALSE(m.gameDataClass->isFeedBackDone);
  EXPECT_EQ(StoredSettings::getString("Brannock_Data"), kDefaultDocument);
}

TEST_F(SaveTest, TheFeedbackPermissionIsConsumedOnce) {
  SaveManager& m = makeManager();
  // Asking is not a plain query: an answer of true also clears askForFeedBack, so the second of
  // two calls in a row gives false.
  EXPECT_FALSE(m.canAskForFeedBack()) << "not granted";
  m.askForFeedBack = true;
  EXPECT_TRUE(m.canAskForFeedBack());
  EXPECT_FALSE(m.canAskForFeedBack());
  EXPECT_FALSE(m.askForFeedBack);

  m.userDoneFeedback();
  // Reads the stored text and not the member, which shows that userDoneFeedback saves by itself.
  EXPECT_TRUE(SaveHelperClass::DeSerialize<GameData>(StoredSettings::getString("Brannock_Data"))->isFeedBackDone);
  // Here the refusal comes from the feedback already given, and a refusal must not use up the
  // permission.
  m.askForFeedBack = true;
  EXPECT_FALSE(m.canAskForFeedBack()) << "feedback already given";
  EXPECT_TRUE(m.askForFeedBack) << "the permission is kept";
}

TEST_F(SaveTest, AnotherKeyIsTheOnlyOneReadAndWritten) {
  // Holds true where the default is false, so a manager that read this key by mistake would be
  // noticed at once.
  StoredSettings::setString("Brannock_Data", document("<isFeedBackDone>true</isFeedBackDone>"));
  SaveManager& m = makeManager("Other_Save");
  EXPECT_FALSE(m.gameDataClass->isFeedBackDone);
  EXPECT_EQ(StoredSettings::getString("Other_Save"), kDefaultDocument);
  m.gameDataClass->volumeOn = false;
  m.saveData();
  EXPECT_EQ(StoredSettings::getString("Brannock_Data"), document("<isFeedBackDone>true</isFeedBackDone>"));
}

// A stored value that is not a save document: the game still starts with a
// usable record, and the unreadable text stays in the store.
TEST_F(SaveTest, AnUnreadableValueIsKeptAsideAndTheDefaultsAreUsed) {
  // Each text fails at a different point: no markup at all, a value that is no boolean, another
  // root element, a root never closed, and 32000 nested elements.
  const std::string unreadable[] = {
      "garbage", document("<volumeOn>maybe</volumeOn>"),
      "<?xml version=\"1.0\"?><Other><volumeOn>true</volumeOn></Other>",
      "<GameData><volumeOn>true</volumeOn>",  // cut short
      // Over the reader's depth limit: refused, not walked.
      document(deepElements(32000)),
  };
  for (const std::string& text : unreadable) {
    // Each pass needs the plain name free. With an older copy in place, a different text would go
    // to "Brannock_Data.unreadable.2" instead.
    StoredSettings::deleteKey("Brannock_Data.unreadable");
    StoredSettings::setString("Brannock_Data", text);
    // Without this, the warning from the pass before would satisfy the check for this text.
    logs.clear();
    SaveManager& m = makeManager();
    ASSERT_NE(m.gameDataClass, nullptr) << text;
    EXPECT_TRUE(m.gameDataClass->volumeOn);
    EXPECT_FALSE(m.gameDataClass->isFeedBackDone);
    EXPECT_EQ(StoredSettings::getString("Brannock_Data.unreadable"), text);
    EXPECT_EQ(StoredSettings::getString("Brannock_Data"), text) << "replaced only by the next save";
    EXPECT_TRUE(logs.contains("is not a save document")) << text;
    // By now the copy is stored, so the save may replace the unreadable original with the default
    // record.
    m.saveData();
    EXPECT_EQ(StoredSettings::getString("Brannock_Data"), kDefaultDocument);
    destroy(m.gameObject());
    run.frames(1);
  }
}

TEST_F(SaveTest, AnOlderBackupIsNeverOverwritten) {
  StoredSettings::setString("Brannock_Data", "first bad value");
  destroy(makeManager().gameObject());
  run.frames(1);
  // No save took place, so the first bad value is still under the key until this line replaces it.
  // Its copy is already under ".unreadable", which makes ".unreadable.2" the next free name.
  StoredSettings::setString("Brannock_Data", "second bad value");
  destroy(makeManager().gameObject());
  run.frames(1);
  // Loading leaves the second bad value under its key, so this manager meets it again and has to
  // recognise the copy it already has.
  makeManager();  // the same bad value again: no third copy
  EXPECT_EQ(StoredSettings::getString("Brannock_Data.unreadable"), "first bad value");
  EXPECT_EQ(StoredSettings::getString("Brannock_Data.unreadable.2"), "second bad value");
  EXPECT_FALSE(StoredSettings::has("Brannock_Data.unreadable.3"));
}

// The settings file turned read-only or full under a running game.
struct Spoiled {
  const char* what;
  // Puts the file system into its failing state and returns false if that could not be done; mend
  // undoes it.
  std::function<bool(testing::SmallFileSystem&)> spoil;
  std::function<bool(testing::SmallFileSystem&)> mend;
  const char* reason;  // what the settings file said
};

// Filling and freeing are wrapped to return true so that both cases fit the same function type.
// The reason is only a part of the expected log line.
std::vector<Spoiled> spoiledCases() {
  return {
      {"read-only", [](testing::SmallFileSystem& f) { return f.setReadOnly(true); },
       [](testing::SmallFileSystem& f) { return f.setReadOnly(false); }, "readonly database"},
      {"full",
       [](testing::SmallFileSystem& f) {
         f.fill();
         return true;
       },
       [](testing::SmallFileSystem& f) {
         f.free();
         return true;
       },
       "disk is full"},
  };
}

TEST_F(SaveTest, AnUnreadableValueStaysUnderItsKeyUntilItsCopyIsStored) {
  for (const Spoiled& c : spoiledCases()) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, so the read-only pass leaves nothing behind for the full one. Its
    // size is 256 * 1024 = 262144 bytes.
    testing::SmallFileSystem small(256 * 1024);
    // Skipping returns from the whole test, so the remaining case is not tried either.
    if (!small.available()) GTEST_SKIP() << "no size-limited file system: " << small.whyNot();
    storage::closeStoredSettings();
    ASSERT_TRUE(storage::openStoredSettings(small.path()));
    // Both values have to be written before the file system is spoiled. "Other" is a bystander
    // that must come through every later step unchanged.
    ASSERT_TRUE(StoredSettings::setString("Brannock_Data", "garbage"));
    ASSERT_TRUE(StoredSettings::setString("Other", "kept"));
    // The store is closed while the file system changes and opened again afterwards, so it works
    // in the failing state from its first access.
    storage::closeStoredSettings();
    ASSERT_TRUE(c.spoil(small));
    ASSERT_TRUE(storage::openStoredSettings(small.path()));

    logs.clear();
    // Waking finds "garbage" and tries to copy it aside. The write fails, yet the manager must
    // still end up with a usable record.
    SaveManager& m = makeManager();
    EXPECT_TRUE(m.gameDataClass->volumeOn) << "the defaults, usable";
    EXPECT_TRUE(logs.contains("could not be kept under \"Brannock_Data.unreadable\""));
    EXPECT_TRUE(logs.contains(c.reason));
    EXPECT_FALSE(logs.contains("is kept under")) << "no success is claimed";
    // A save while the copy is missing leaves the original where it is.
    m.userDoneFeedback();
    EXPECT_TRUE(logs.contains("\"Brannock_Data\" is not saved"));
    // This is the only copy of the unreadable text, so saving over it would lose it for good.
    EXPECT_EQ(StoredSettings::getString("Brannock_Data"), "garbage");
    EXPECT_FALSE(StoredSettings::has("Brannock_Data.unreadable"));
    EXPECT_EQ(StoredSettings::getString("Other"), "kept");

    // Once the file takes writes again, the next save keeps the copy first.
    storage::closeStoredSettings();
    ASSERT_TRUE(c.mend(small));
    ASSERT_TRUE(storage::openStoredSettings(small.path()));
    // Drops the earlier failures, so the success line looked for below can only come from the save
    // that follows.
    logs.clear();
    // The same manager has held isFeedBackDone as true since the refused save. This save first
    // stores the copy of "garbage" and then that record, which is why true is read back below.
    m.saveData();
    EXPECT_TRUE(logs.contains("is kept under \"Brannock_Data.unreadable\""));
    EXPECT_EQ(StoredSettings::getString("Brannock_Data.unreadable"), "garbage");
    auto saved = SaveHelperClass::DeSerialize<GameData>(StoredSettings::getString("Brannock_Data"));
    // Stops before the result is dereferenced, in case the stored text is still no save document.
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->isFeedBackDone);
    EXPECT_EQ(StoredSettings::getString("Other"), "kept");
    destroy(m.gameObject());
    run.frames(1);
    // The settings file lies on the small file system, so it is closed before that goes at the end
    // of the pass.
    storage::closeStoredSettings();
  }
}

TEST_F(SaveTest, AFailedSaveSaysWhatReallyHappened) {
  {
    // No settings file at all: the record lives for the run.
    storage::closeStoredSettings();
    // The store is already closed here, so the manager wakes and saves with nowhere to write; the
    // log must give that as the reason.
    logs.clear();
    SaveManager& m = makeManager();
    m.saveData();
    EXPECT_TRUE(logs.contains("\"Brannock_Data\" is kept for this run only: no settings file is open"));
    destroy(m.gameObject());
    run.frames(1);
  }
  for (const Spoiled& c : spoiledCases()) {
    SCOPED_TRACE(c.what);
    testing::SmallFileSystem small(256 * 1024);
    if (!small.available()) GTEST_SKIP() << "no size-limited file system: " << small.whyNot();
    storage::closeStoredSettings();
    ASSERT_TRUE(storage::openStoredSettings(small.path()));
    SaveManager& m = makeManager();  // stores the default document
    ASSERT_EQ(StoredSettings::getString("Brannock_Data"), kDefaultDocument);
    storage::closeStoredSettings();
    ASSERT_TRUE(c.spoil(small));
    ASSERT_TRUE(storage::openStoredSettings(small.path()));
    // Only what the save below reports should count, not what was logged while the store was set
    // up and reopened.
    logs.clear();
    // Memory now says true while the stored document says false. The two differ on purpose, so the
    // checks below can tell an untouched file from a lost change.
    m.gameDataClass->isFeedBackDone = true;
    m.saveData();
    EXPECT_TRUE(logs.contains("\"Brannock_Data\" is kept for this run only"));
    EXPECT_TRUE(logs.contains(c.reason));
    // A failed write and a missing file both keep the record for this run only, but the log must
    // not mix up their reasons.
    EXPECT_FALSE(logs.contains("no settings file")) << "the file exists; its write failed";
    EXPECT_EQ(StoredSettings::getString("Brannock_Data"), kDefaultDocument) << "the stored record is intact";
    EXPECT_TRUE(m.gameDataClass->isFeedBackDone) << "the record in memory is the truth for the run";
    destroy(m.gameObject());
    run.frames(1);
    storage::closeStoredSettings();
    // Undone after the store is closed and before the small file system is destroyed at the end of
    // the pass.
    c.mend(small);
  }
}

}  // namespace
}  // namespace s3d
