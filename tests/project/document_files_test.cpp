/*
 * Tests the file handling around project documents. It covers the limits on cuts, keyframes and
 * scenes enforced by read_project_document, and the recognition and removal of temporary files
 * left by interrupted saves. It also covers how loading and listing treat damaged or unusual
 * documents. Documents are built as text by two helpers, so counts around the limits are exact.
 * Each case writes a file into the fixture's folder, calls the code, and checks both the answer
 * and that the file keeps the bytes written.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "project/document_files.h"
#include "project/project_document.h"
#include "project/project_listing.h"
#include "project_fixture.h"

namespace tavlet::project {
namespace {
namespace fs = std::filesystem;

using testing::read_text;
using testing::TempDirTest;
using testing::write_text;

using DocumentFiles = TempDirTest;

// Builds a document whose top-level cuts list holds count identical cut objects, with a comma
// before every element but the first.
std::string cuts_document(size_t count) {
  std::string text = R"({"name":"many","cuts":[)";
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += R"({"id":"c","startMs":1,"endMs":2,"cutType":"manual"})";
  }
  return text + "]}";
}

// `{"<key>":[element, element, ...]}` with `count` elements, wrapped in `outer` ("%" marks the place).
std::string list_document(const std::string& key, size_t count, const std::string& element,
                          const std::string& outer = "%") {
  std::string list = "\"" + key + "\":[";
  for (size_t i = 0; i < count; ++i) list += (i > 0 ? "," : "") + element;
  list += "]";
  std::string text = outer;
  // Replaces the single % in outer with the list, then prefixes a name key. For example, key cuts,
  // count 2, element 1 and outer "meta":{%} give {"name":"cuts","meta":{"cuts":[1,1]}}.
  return "{\"name\":\"cuts\"," + text.replace(text.find('%'), 1, list) + "}";
}

TEST_F(DocumentFiles, CountsBeyondTheLimitsAreFoundOnTheTextAsOnTheTree) {
  // The refusal text below is written for a limit of 50000, so one beyond gives the 50001 it
  // names.
  const size_t limit = kMaxDocumentCuts;
  const std::string refused = "The document holds 50001 cuts, more than the 50000 a project can hold";
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // empty when the document is read
  } cases[] = {
      {"at the limit", list_document("cuts", limit, "{\"startMs\":1}"), ""},
      {"one beyond", list_document("cuts", limit + 1, "{\"startMs\":1}"), refused},
      {"commas inside elements do not count",
       list_document("cuts", limit, "{\"p\":[1,2,[3,4]],\"id\":\"a,b],[\\\",\"}"), ""},
      {"elements with commas inside, one beyond",
       list_document("cuts", limit + 1, "{\"p\":[1,2,[3,4]],\"id\":\"a,b],[\\\",\"}"), refused},
      {"a list of that name deeper down is not the project's",
       list_document("cuts", limit + 1, "1", "\"meta\":{%}"), ""},
      {"a key written with escapes is caught on the tree",
       list_document("cu\\u0074s", limit + 1, "1"), refused},
      {"keyframes", list_document("keyframes", kMaxDocumentKeyframes + 1, "{}"),
       "The document holds 50001 keyframes, more than the 50000 a project can hold"},
      {"scenes", list_document("scenes", kMaxDocumentScenes + 1, "{}"),
       "The document holds 1001 scenes, more than the 1000 a project can hold"},
      {"an empty list", list_document("cuts", 0, "1"), ""},
      // Refused on the text before any parse: the broken rest is never reached.
      {"found before parsing", list_document("cuts", limit + 1, "1") + " ,,broken", refused},
  };
  // The same file is rewritten for every case, and the ofstream truncates it, so no earlier
  // content lingers.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / "counted.tavletproj";
    write_text(file, c.text);
    auto read = read_project_document(file);
    // An empty expected error means the document must be read; otherwise the message must match in
    // full. The cases pin down how the count is found. Commas and brackets inside nested elements
    // and strings must not be counted. A list of that name nested inside another key is not the
    // project's. A key spelled with a unicode escape escapes the text scan but is caught once the
    // document is parsed. The count is refused before parsing, so a broken tail does not change
    // the message.
    if (c.error.empty()) {
      EXPECT_TRUE(read) << read.error();
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), c.error);
    }
  }
}

// A name is accepted when it is hidden, holds a non-empty document name ending in .tavletproj, and
// ends in a dot plus exactly six letters or digits. A .json name is accepted only when it is the
// temporary file of the document given as the second argument; other files' saves and thumbnails
// never match.
TEST(InterruptedSaveName, MatchesOnlyTheTemporaryPatternOfDocuments) {
  struct Case {
    const char* name;
    const char* document;
    bool expected;
  } cases[] = {
      {".project.tavletproj.Ab3xZ9", "", true},
      {".My talk.tavletproj.000000", "", true},
      {".project.tavletproj.Ab3xZ", "", false},     // five letters
      {".project.tavletproj.Ab3xZ99", "", false},   // seven
      {".project.tavletproj.Ab-xZ9", "", false},    // not a letter or digit
      {"project.tavletproj.Ab3xZ9", "", false},     // not hidden
      {"..tavletproj.Ab3xZ9", "", false},           // no document name
      {".project.tavletproj", "", false},
      {".tracking_events.json.Ab3xZ9", "", false},  // another file's save
      {".tavlet_Ab3xZ9_thumbnail.jpg", "", false},
      {".talk.json.Ab3xZ9", "", false},
      {".talk.json.Ab3xZ9", "talk.json", true},     // the temporary file of the document being saved
      {".other.json.Ab3xZ9", "talk.json", false},
      {".project.tavletproj.Ab3xZ9", "talk.json", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.document);
    EXPECT_EQ(is_interrupted_save_name(c.name, c.document), c.expected);
  }
}

// Saving the document clears matching leftovers from its folder, including those of a document
// under another name. Near misses, a matching symlink and a matching directory all stay.
TEST_F(DocumentFiles, ASaveRemovesWhatKilledSavesLeftAndNothingElse) {
  const fs::path session = dir_ / "Session";
  // k1LLed is six letters or digits, so this half-written file counts as a leftover.
  write_text(session / ".project.tavletproj.k1LLed", "{\"half\":");
  write_text(session / ".old name.tavletproj.Q8r2Zz", "{");
  // Not ours, or not plain files: all stay.
  const fs::path keep[] = {session / ".tracking_events.json.Ab3xZ9", session / ".project.tavletproj.short",
                           session / ".tavlet_Ab3xZ9_thumbnail.jpg", session / "notes.txt"};
  for (const auto& path : keep) write_text(path, "x");
  write_text(dir_ / "elsewhere.txt", "precious");
  // The symlink matches the pattern but is not a plain file. It must stay, and its target outside
  // the session must keep its content.
  fs::create_symlink(dir_ / "elsewhere.txt", session / ".link.tavletproj.L1nk00");
  fs::create_directories(session / ".folder.tavletproj.D1r000");

  ASSERT_TRUE(save_project_data((session / "project.tavletproj").string(), "{\"v\":1}"));
  EXPECT_FALSE(fs::exists(session / ".project.tavletproj.k1LLed"));
  EXPECT_FALSE(fs::exists(session / ".old name.tavletproj.Q8r2Zz"));
  for (const auto& path : keep) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::is_symlink(session / ".link.tavletproj.L1nk00"));
  EXPECT_EQ(read_text(dir_ / "elsewhere.txt"), "precious");
  EXPECT_TRUE(fs::is_directory(session / ".folder.tavletproj.D1r000"));
  EXPECT_EQ(read_text(session / "project.tavletproj"), "{\"v\":1}");

  // A document saved under another name takes its own leftovers too.
  write_text(dir_ / "talks" / ".talk.json.Zz0099", "{");
  ASSERT_TRUE(save_project_data((dir_ / "talks" / "talk.json").string(), "{}"));
  // Leftovers of a .json document count only because that document is the one being saved.
  EXPECT_FALSE(fs::exists(dir_ / "talks" / ".talk.json.Zz0099"));
}

// A cleaner thread runs remove_interrupted_saves on the folder without pause while 50 saves run.
// Every save must succeed, so cleanup must never take a temporary file that a write is still
// filling.
TEST_F(DocumentFiles, CleaningNeverTakesTheFileOfASaveUnderWay) {
  const fs::path target = dir_ / "project.tavletproj";
  // The flag is atomic so the cleaner thread sees the stop set by the main thread.
  std::atomic<bool> done = false;
  std::thread cleaner([&] {
    while (!done) remove_interrupted_saves(dir_);
  });
  size_t failed = 0;
  for (int i = 0; i < 50; ++i) {
    if (!write_project_document(target, "{\"n\":" + std::to_string(i) + "}")) ++failed;
  }
  // Setting done first lets the cleaner's loop end; join then waits for its current pass.
  done = true;
  cleaner.join();
  EXPECT_EQ(failed, 0u);
  // The file must hold the last write, i = 49.
  EXPECT_EQ(read_text(target), "{\"n\":49}");
}

// Texts a crash, another program or an attacker may leave as a document:
// refused with the open's own message or passed on whole, never rewritten.
TEST_F(DocumentFiles, HostileDocumentsAreAnsweredAndLeftAsTheyAre) {
  // The truncated case below keeps only the first half of this text.
  const std::string good = R"({"name":"ok","scenes":[{"durationMs":1000}]})";
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // empty when the document is answered
  } cases[] = {
      {"NaN", R"({"scenes":[{"durationMs":NaN}]})", "Invalid project JSON format: "},
      {"Infinity", R"({"scenes":[{"durationMs":Infinity}]})", "Invalid project JSON format: "},
      {"-Infinity", R"({"trimRange":{"inTimeMs":-Infinity}})", "Invalid project JSON format: "},
      {"too large for a double", R"({"scenes":[{"durationMs":1e999}]})", "Invalid project JSON format: "},
      {"1e308", R"({"scenes":[{"durationMs":1e308},{"durationMs":1e308}]})", ""},
      {"negative", R"({"padding":-5})", ""},
      {"a string for a number", R"({"scenes":[{"durationMs":"12"}]})", ""},
      {"empty", "", "Invalid project JSON format: "},
      {"truncated", good.substr(0, good.size() / 2), "Invalid project JSON format: "},
      {"an array", "[1,2]", ""},
      {"a number", "42", ""},
      {"20000 cuts", cuts_document(20'000), ""},
      {"more cuts than a project holds", cuts_document(kMaxDocumentCuts + 1),
       "The document holds 50001 cuts, more than the 50000 a project can hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / "hostile.tavletproj";
    write_text(file, c.text);
    // Invalid text gets the parser's message prefix, including NaN, Infinity and 1e999. Other
    // parsed values are answered whole, even arrays, bare numbers, negative values and strings
    // where numbers belong.
    auto loaded = load_project_data(file.string(), testing::fixed_tools(1));
    if (c.error.empty()) {
      EXPECT_TRUE(loaded) << loaded.error();
    } else {
      ASSERT_FALSE(loaded);
      EXPECT_TRUE(loaded.error().starts_with(c.error)) << loaded.error();
    }
    // Whatever the outcome, the file must keep exactly the bytes written, so loading never
    // rewrites a document.
    EXPECT_EQ(read_text(file), c.text);
  }
}

// list_projects reports each session with an open_error instead of failing the whole listing.
// Unparseable documents get the parser's message, and a non-object gets a message of its own.
TEST_F(DocumentFiles, TheLibraryListsDamagedDocumentsAsSessionsThatCannotBeOpened) {
  const std::string good = R"({"name":"Good","id":"g"})";
  write_text(dir_ / "good" / "project.tavletproj", good);
  write_text(dir_ / "truncated" / "project.tavletproj", good.substr(0, 9));
  write_text(dir_ / "nan" / "project.tavletproj", R"({"name":"NaN one","durationSecs":NaN})");
  write_text(dir_ / "array" / "project.tavletproj", "[1,2]");
  write_text(dir_ / "crowded" / "project.tavletproj", cuts_document(kMaxDocumentCuts + 1));
  // A leftover of an interrupted save, which listing this folder is expected to remove.
  write_text(dir_ / "good" / ".project.tavletproj.k1LLed", "{");
  // 1e308 seconds is far beyond any real length, so complete_project_card probes the video instead
  // and gets 1 s from fixed_tools(1).
  write_text(dir_ / "huge" / "project.tavletproj", R"({"name":"Huge","durationSecs":1e308})");
  write_text(dir_ / "huge" / "muxed_screen.mp4", "not probed for real here");

  auto listed = list_projects(dir_, testing::fixed_tools(1));
  ASSERT_TRUE(listed) << listed.error();
  std::map<std::string, std::optional<std::string>> errors;
  for (const auto& entry : *listed) {
    // Entries are keyed by session folder name; six sessions are written, so six keys are
    // expected.
    errors[fs::path(entry.session_dir).filename().string()] = entry.open_error;
    if (entry.name == "Huge") {
      nlohmann::ordered_json update;
      EXPECT_TRUE(complete_project_card(entry, testing::fixed_tools(1), update));
      EXPECT_EQ(update["duration_secs"], 1) << "a length no project reaches is probed instead";
    }
  }
  ASSERT_EQ(errors.size(), 6u);
  EXPECT_EQ(errors["good"], std::nullopt);
  EXPECT_EQ(errors["huge"], std::nullopt) << "absurd numbers are mended on opening, not refused";
  for (const char* name : {"truncated", "nan"}) {
    ASSERT_TRUE(errors[name]) << name;
    EXPECT_TRUE(errors[name]->starts_with("Invalid project JSON format: ")) << *errors[name];
  }
  EXPECT_EQ(errors["array"], "The file is not a Tavlet project document");
  // A document this large is read only for its card's keys: opening it says it holds too many cuts.
  EXPECT_EQ(errors["crowded"], std::nullopt);
  EXPECT_FALSE(read_project_document(dir_ / "crowded" / "project.tavletproj"));

  EXPECT_FALSE(fs::exists(dir_ / "good" / ".project.tavletproj.k1LLed")) << "listing a folder cleans it";
  // Listing must leave damaged and good documents byte for byte as they were.
  EXPECT_EQ(read_text(dir_ / "truncated" / "project.tavletproj"), good.substr(0, 9));
  EXPECT_EQ(read_text(dir_ / "good" / "project.tavletproj"), good);
}

}  // namespace
}  // namespace tavlet::project
