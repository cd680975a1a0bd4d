// The local save: its document, first run, missing elements, reset, the
// one-shot feedback permission, another key, a corrupt stored value, and
// one manager across scene loads.
#include <string>

#include "engine/storage/SettingsStore.h"
#include "platform/core/GameObject.h"
#include "platform/storage/StoredSettings.h"
#include "services/SaveManager.h"
#include "support/ServicesFixture.h"

namespace s3d {
namespace {

constexpr const char* kDefaultDocument =
    "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n"
    "<GameData xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
    "  <volumeOn>true</volumeOn>\n"
    "  <isFeedBackDone>false</isFeedBackDone>\n"
    "</GameData>";

class SaveTest : public testing::ServicesTest {
 protected:
  SaveManager& makeManager(const std::string& key = "") {
    GameObject& o = createObject("SaveManager");
    if (key.empty()) return o.addComponent<SaveManager>();
    // A scene that sets another key sets it before the manager wakes.
    GameObject& holder = createObject("Holder");
    holder.setActive(false);
    SaveManager& m = holder.addComponent<SaveManager>();
    m.saveStringName = key;
    holder.setActive(true);
    destroy(o);
    return m;
  }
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
  const Case cases[] = {
      {"<isFeedBackDone>true</isFeedBackDone>", true, true},  // no volumeOn
      {"<volumeOn>false</volumeOn>", false, false},           // no isFeedBackDone
      {"<volumeOn>0</volumeOn><isFeedBackDone> 1 </isFeedBackDone>", false, true},
      {"<isFeedBackDone>true</isFeedBackDone><other>x</other>", true, true},  // unknown element skipped
  };
  for (const Case& c : cases) {
    StoredSettings::setString("Brannock_Data", document(c.children));
    SaveManager& m = makeManager();
    EXPECT_EQ(m.gameDataClass->volumeOn, c.volumeOn) << c.children;
    EXPECT_EQ(m.gameDataClass->isFeedBackDone, c.isFeedBackDone) << c.children;
    destroy(m.gameObject());
    run.frames(1);
  }
}

TEST_F(SaveTest, ASavedRecordSurvivesARestart) {
  SaveManager& m = makeManager();
  m.gameDataClass->isFeedBackDone = true;
  m.saveData();
  // The next run opens the same settings file.
  Engine::get().reset();
  storage::closeStoredSettings();
  ASSERT_TRUE(storage::openStoredSettings(dataDir));
  EXPECT_TRUE(makeManager().gameDataClass->isFeedBackDone);
}

TEST_F(SaveTest, ASecondManagerGoesAndTheFirstKeepsItsRecord) {
  SaveManager& first = makeManager();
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
  ASSERT_NE(StoredSettings::getString("Brannock_Data"), kDefaultDocument);
  m.resetSaveData();
  EXPECT_FALSE(m.gameDataClass->isFeedBackDone);
  EXPECT_EQ(StoredSettings::getString("Brannock_Data"), kDefaultDocument);
}

TEST_F(SaveTest, TheFeedbackPermissionIsConsumedOnce) {
  SaveManager& m = makeManager();
  EXPECT_FALSE(m.canAskForFeedBack()) << "not granted";
  m.askForFeedBack = true;
  EXPECT_TRUE(m.canAskForFeedBack());
  EXPECT_FALSE(m.canAskForFeedBack());
  EXPECT_FALSE(m.askForFeedBack);

  m.userDoneFeedback();
  EXPECT_TRUE(SaveHelperClass::DeSerialize<GameData>(StoredSettings::getString("Brannock_Data"))->isFeedBackDone);
  m.askForFeedBack = true;
  EXPECT_FALSE(m.canAskForFeedBack()) << "feedback already given";
  EXPECT_TRUE(m.askForFeedBack) << "the permission is kept";
}

TEST_F(SaveTest, AnotherKeyIsTheOnlyOneReadAndWritten) {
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
  const std::string unreadable[] = {
      "garbage", document("<volumeOn>maybe</volumeOn>"),
      "<?xml version=\"1.0\"?><Other><volumeOn>true</volumeOn></Other>",
      "<GameData><volumeOn>true</volumeOn>",  // cut short
  };
  for (const std::string& text : unreadable) {
    StoredSettings::deleteKey("Brannock_Data.unreadable");
    StoredSettings::setString("Brannock_Data", text);
    logs.clear();
    SaveManager& m = makeManager();
    ASSERT_NE(m.gameDataClass, nullptr) << text;
    EXPECT_TRUE(m.gameDataClass->volumeOn);
    EXPECT_FALSE(m.gameDataClass->isFeedBackDone);
    EXPECT_EQ(StoredSettings::getString("Brannock_Data.unreadable"), text);
    EXPECT_EQ(StoredSettings::getString("Brannock_Data"), text) << "replaced only by the next save";
    EXPECT_TRUE(logs.contains("is not a save document")) << text;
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
  StoredSettings::setString("Brannock_Data", "second bad value");
  destroy(makeManager().gameObject());
  run.frames(1);
  makeManager();  // the same bad value again: no third copy
  EXPECT_EQ(StoredSettings::getString("Brannock_Data.unreadable"), "first bad value");
  EXPECT_EQ(StoredSettings::getString("Brannock_Data.unreadable.2"), "second bad value");
  EXPECT_FALSE(StoredSettings::has("Brannock_Data.unreadable.3"));
}

}  // namespace
}  // namespace s3d
