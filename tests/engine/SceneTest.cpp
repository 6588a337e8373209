/*
 * Tests scene loading, lookup, object lifetime and tap targeting on scenes written as JSON. Loads,
 * unloads and plain destroys are requests that a later frame carries out, so the tests step frames
 * between asking and checking. A probe component writes its lifecycle calls into a vector owned by
 * the fixture, which lets tests compare their exact order. Handles show when an object is gone,
 * since raw pointers can't.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "engine/SceneSingleton.h"
#include "engine/render/DrawOrder.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"

namespace engine::test {
namespace {

// Records its lifecycle calls.
class Probe : public Component {
  public:
    // Static because the registry creates the probes and tests have no chance to pass them a
    // vector. Null means calls are dropped.
    static inline std::vector<std::string>* log = nullptr;
    std::string label = "probe";
    // Without a "label" in the scene data the default stays.
    void Configure(const nlohmann::json& s) override { label = s.value("label", label); }
    void Awake() override { Note("Awake"); }
    void Start() override { Note("Start"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    // Counted instead of logged, so that the call list stays the same however many frames a test
    // runs.
    void Update(float) override { ++updates; }
    int updates = 0;

  private:
    void Note(const char* what) {
        if (log)
            log->push_back(label + ":" + what);
    }
};

class SceneTest : public EngineFixture {
  protected:
    SceneTest() {
        Probe::log = &calls_;
        // The type must be registered before a scene naming it is loaded, or the loader reports an
        // unknown component.
        ComponentRegistry::Instance().Register<Probe>("Probe");
        WriteAsset("Scenes/Menu", R"({"objects": [
            {"name": "Canvas", "tag": "Canvas", "children": [
                {"name": "Panel", "children": [
                    {"name": "Button_Play", "tag": "PlayButton",
                     "rect": {"anchor": "center", "size": [400, 120], "pos": [0, 300]},
                     "components": [{"type": "Button"}, {"type": "Probe", "label": "play"}]}
                ]},
                {"prefab": "Prefabs/Badge", "name": "Badge1"}
            ]}
        ]})");
        WriteAsset("Prefabs/Badge", R"({"name": "Badge", "tag": "Badge",
            "components": [{"type": "Text", "text": "hi", "align": "left"}]})");
        WriteAsset("Scenes/Overlay", R"({"objects": [{"name": "Fade", "tag": "Fade"}]})");
    }
    // This body runs before calls_ and the base fixture are destroyed. Clearing the pointer keeps
    // a probe that dies with the runtime from writing into a vector that no longer exists.
    ~SceneTest() override { Probe::log = nullptr; }
    std::vector<std::string> calls_;
};

TEST_F(SceneTest, LoadCompletesOnALaterFrame) {
    auto op = runtime_.Scenes().LoadScene("Menu");
    // LoadScene only queues the work; until a frame has run, even the canvas can't be found.
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(runtime_.Scenes().FindWithTag("Canvas"), nullptr);
    Frames(1);
    ASSERT_TRUE(op->IsDone());
    EXPECT_TRUE(op->Succeeded());
    EXPECT_EQ(runtime_.Scenes().ActiveScene()->Name(), "Menu");
    // Lookups by tag and by path, templates included.
    SceneObject* button = runtime_.Scenes().Find("Canvas/Panel/Button_Play");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(runtime_.Scenes().FindWithTag("PlayButton"), button);
    EXPECT_EQ(button->Path(), "Canvas/Panel/Button_Play");
    SceneObject* badge = runtime_.Scenes().FindWithTag("Badge");
    ASSERT_NE(badge, nullptr);
    // The name given where the prefab is placed replaces the prefab's own name "Badge", while tag
    // and components come from the prefab.
    EXPECT_EQ(badge->Name(), "Badge1");
    EXPECT_EQ(badge->GetComponent<Text>()->Value(), "hi");
    // Awake and OnEnable at load, Start before the first update.
    EXPECT_EQ(calls_, (std::vector<std::string>{"play:Awake", "play:OnEnable", "play:Start"}));
    EXPECT_EQ(button->GetComponent<Probe>()->updates, 1);
    // Anchored rectangle: a 400×120 box centred 300 units below the canvas centre.
    EXPECT_EQ(WorldRect(*button), (Rect{340, 1200, 400, 120}));
}

TEST_F(SceneTest, SingleLoadReplacesAndUnloadClearsHandles) {
    runtime_.Scenes().LoadScene("Menu");
    Frames(1);
    // Handles to the object and to its component are taken while both live, to watch them clear
    // when the scene is unloaded.
    Ref<SceneObject> button = runtime_.Scenes().Find("Canvas/Panel/Button_Play")->Handle();
    Ref<Button> widget = button->GetComponent<Button>()->Handle<Button>();
    auto overlay = runtime_.Scenes().LoadScene("Overlay", LoadSceneMode::Additive);
    Frames(1);
    EXPECT_TRUE(overlay->IsDone());
    EXPECT_EQ(runtime_.Scenes().ActiveScene()->Name(), "Menu");
    // Lookups prefer the active scene.
    SceneObject* menuFade = runtime_.Scenes().Instantiate(
        nlohmann::json{{"name", "Fade"}, {"tag", "Fade"}}, nullptr, "test");
    EXPECT_EQ(runtime_.Scenes().FindWithTag("Fade"), menuFade);
    EXPECT_TRUE(runtime_.Scenes().SetActiveScene("Overlay"));
    EXPECT_NE(runtime_.Scenes().FindWithTag("Fade"), menuFade);
    auto unload = runtime_.Scenes().UnloadScene("Menu");
    // The unload is deferred too: the button lives until the frame below.
    EXPECT_TRUE(button);
    Frames(1);
    EXPECT_TRUE(unload->IsDone());
    EXPECT_FALSE(button);
    EXPECT_FALSE(widget);
    // Using a cleared handle throws instead of touching freed memory.
    EXPECT_THROW(button->Name(), std::logic_error);
    EXPECT_EQ(calls_.back(), "play:OnDestroy");
    // The overlay's own "Fade" remains, as unloading Menu took only the object created in it.
    EXPECT_NE(runtime_.Scenes().FindWithTag("Fade"), nullptr);
    // A single load drops everything else.
    runtime_.Scenes().LoadScene("Menu");
    Frames(1);
    EXPECT_EQ(runtime_.Scenes().FindWithTag("Fade"), nullptr);
    EXPECT_EQ(runtime_.Scenes().Scenes().size(), 2u);  // persistent + Menu
}

TEST_F(SceneTest, RoutinesOfAnUnloadedSceneStopAndAPersistentOneWaitsForTheLoad) {
    runtime_.Scenes().LoadScene("Menu");
    Frames(1);
    int menuTicks = 0;
    auto ticker = [](int& n) -> Routine {
        for (;;) {
            ++n;
            co_await NextFrame{};
        }
    };
    // Owned by an object in Menu, so the endless loop has to end when that scene goes.
    runtime_.Scenes().Find("Canvas/Panel")->StartRoutine(ticker(menuTicks));
    // A controller kept across scenes loads the next one and waits for it.
    auto& controller = runtime_.Scenes().Persistent().AddRoot(std::make_unique<SceneObject>("C"));
    std::vector<std::string> steps;
    auto flow = [&]() -> Routine {
        auto op = runtime_.Scenes().LoadScene("Overlay");
        // The condition holds its own copy of op, so it doesn't depend on the routine's local
        // variable.
        auto loaded = [op] { return op->IsDone(); };
        co_await WaitUntil{loaded};
        steps.push_back("loaded at frame " + std::to_string(runtime_.FrameCount()));
    };
    controller.StartRoutine(flow());
    Frames(1);
    // Loading Menu took frame 1. The routine resumes in the same frame that completes its load, so
    // scene loads are carried out before waiting routines are checked.
    EXPECT_EQ(steps, std::vector<std::string>{"loaded at frame 2"});
    EXPECT_EQ(runtime_.Scenes().FindWithTag("Canvas"), nullptr);
    // Read after the unload, so later growth would mean that the routine outlived its owner.
    int before = menuTicks;
    Frames(5);
    EXPECT_EQ(menuTicks, before);
    EXPECT_EQ(runtime_.Routines().Count(), 0u);
}

TEST_F(SceneTest, MissingAndBrokenResourcesAreReportedNotFatal) {
    WriteAsset("Scenes/Broken", R"({"objects": [
        {"name": "A", "components": [{"type": "NoSuchWidget"}, {"type": "Text", "align": "sideways"}]},
        {"name": "B", "prefab": "Prefabs/Nowhere"},
        {"name": "C", "rect": {"anchor": "upwards"}}
    ]})");
    // Both loads are additive, so neither replaces the other when they complete in the same frame.
    auto missing = runtime_.Scenes().LoadScene("Nowhere", LoadSceneMode::Additive);
    auto broken = runtime_.Scenes().LoadScene("Broken", LoadSceneMode::Additive);
    Frames(1);
    EXPECT_TRUE(missing->IsDone());
    // Done and succeeded are separate: a missing scene completes as failed, so code waiting on
    // IsDone doesn't hang.
    EXPECT_FALSE(missing->Succeeded());
    EXPECT_TRUE(Logged("Scene not found: Nowhere"));
    // A bad component, alignment, prefab or anchor is logged and the rest of the scene still
    // loads, so the load counts as a success.
    EXPECT_TRUE(broken->Succeeded());
    EXPECT_TRUE(Logged("Unknown component type \"NoSuchWidget\""));
    EXPECT_TRUE(Logged("unknown alignment \"sideways\""));
    EXPECT_TRUE(Logged("Missing resource: Prefabs/Nowhere"));
    EXPECT_TRUE(Logged("unknown anchor \"upwards\""));
    EXPECT_NE(runtime_.Scenes().Find("B"), nullptr);  // still there, just empty
    EXPECT_EQ(runtime_.Scenes().Instantiate("Prefabs/../../etc/passwd"), nullptr);
}

TEST_F(SceneTest, MountedFoldersServeTheirPrefixOnly) {
    const auto folder = assets_ / "downloads";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "icon.png") << "png";
    // This file really exists one level above the mounted folder. The failed lookup through ".."
    // below is therefore a refusal and not just a missing file.
    std::ofstream(assets_ / "outside.png") << "png";
    Resources& resources = Resources::Get();
    resources.Mount("Downloads/", folder);
    EXPECT_EQ(resources.Resolve("Downloads/icon.png", {}), folder / "icon.png");
    // A name without its extension is completed from the list given.
    EXPECT_EQ(resources.Resolve("Downloads/icon", {".png"}), folder / "icon.png");
    EXPECT_FALSE(resources.Resolve("Downloads/../outside", {".png"}, false));
    // The prefix is stripped and the rest looked up inside the folder, which would need a second
    // "downloads" level that doesn't exist.
    EXPECT_FALSE(resources.Resolve("Downloads/downloads/icon.png", {}, false));
    resources.SetRoot(assets_);
    EXPECT_FALSE(resources.Resolve("Downloads/icon.png", {}, false)) << "a new root mounts nothing";
}

TEST_F(SceneTest, DeactivationAndDelayedDestroy) {
    runtime_.Scenes().LoadScene("Menu");
    Frames(1);
    SceneObject* panel = runtime_.Scenes().Find("Canvas/Panel");
    Probe* probe = panel->FindChild("Button_Play")->GetComponent<Probe>();
    panel->SetActive(false);
    // Deactivating the panel reaches the probe on its child at once, with no frame in between.
    EXPECT_EQ(calls_.back(), "play:OnDisable");
    Frames(5);
    // Still the single update from the load frame: inactive objects get none.
    EXPECT_EQ(probe->updates, 1);
    panel->SetActive(true);
    EXPECT_EQ(calls_.back(), "play:OnEnable");
    Ref<SceneObject> ref = panel->Handle();
    // 59 frames are short of the one-second delay, and the 61 reached below are past it, so the
    // test doesn't depend on how the 60th frame rounds.
    runtime_.Scenes().Destroy(*panel, 1.0f);
    Frames(59);
    EXPECT_TRUE(ref);
    Frames(2);
    EXPECT_FALSE(ref);
}

// An empty component is enough, since the tests look only at what the base class does.
class Service : public Singleton<Service> {};

TEST_F(SceneTest, SingletonKeepsTheFirstInstance) {
    EXPECT_EQ(Service::Instance(), nullptr);
    auto& scene = runtime_.Scenes().CreateScene("S");
    auto& first = scene.AddRoot(std::make_unique<SceneObject>("First"));
    Service& a = first.AddComponent<Service>();
    EXPECT_EQ(Service::Instance(), &a);
    EXPECT_FALSE(Logged("[SINGLETON]"));
    auto& second = scene.AddRoot(std::make_unique<SceneObject>("Second"));
    Service& b = second.AddComponent<Service>();
    // The second instance is created all the same, but marked as a duplicate and logged. Instance
    // keeps returning the first.
    EXPECT_TRUE(Logged("[SINGLETON] Trying to instantiate another instance."));
    EXPECT_TRUE(b.IsDuplicate());
    EXPECT_EQ(Service::Instance(), &a);
    // Both survive scene changes.
    EXPECT_EQ(first.GetScene(), &runtime_.Scenes().Persistent());
    EXPECT_EQ(second.GetScene(), &runtime_.Scenes().Persistent());
    // With the stored one gone the store is empty and the duplicate is never returned.
    runtime_.Scenes().DestroyImmediate(first);
    EXPECT_EQ(Service::Instance(), nullptr);
    runtime_.Scenes().DestroyImmediate(second);
    // A fresh one is found again by searching the loaded scenes.
    auto& third = runtime_.Scenes().CreateScene("T").AddRoot(std::make_unique<SceneObject>("3"));
    Service& c = third.AddComponent<Service>();
    EXPECT_EQ(Service::Instance(), &c);
    // Still the one message from the second instance: creating the third after the others are gone
    // is no conflict.
    EXPECT_EQ(CountLogged("[SINGLETON]"), 1);
}

TEST_F(SceneTest, DontDestroyComponentSurvivesASingleLoad) {
    WriteAsset("Scenes/Boot", R"({"objects": [
        {"name": "Controller", "components": [{"type": "DontDestroyComponent"}]},
        {"name": "Temp"}]})");
    runtime_.Scenes().LoadScene("Boot");
    Frames(1);
    runtime_.Scenes().LoadScene("Menu");
    Frames(1);
    // Loading Menu alone would drop all of Boot. The component kept its object, while "Temp" went
    // with the scene.
    EXPECT_NE(runtime_.Scenes().Find("Controller"), nullptr);
    EXPECT_EQ(runtime_.Scenes().Find("Temp"), nullptr);
}

TEST_F(SceneTest, TapsHitTheTopmostTarget) {
    // All three boxes share the centre (540, 960): Under spans x 440 to 640, Over 490 to 590 and
    // Deco 390 to 690. Deco is drawn between the two buttons and covers Under completely.
    WriteAsset("Scenes/Taps", R"({"objects": [
        {"name": "Canvas", "children": [
            {"name": "Under", "rect": {"anchor": "center", "size": [200, 200]},
             "components": [{"type": "Button"}]},
            {"name": "Over", "rect": {"anchor": "center", "size": [100, 100]}, "sortingOrder": 2,
             "components": [{"type": "Button"}]},
            {"name": "Deco", "rect": {"anchor": "center", "size": [300, 300]}, "sortingOrder": 1,
             "components": [{"type": "Image"}]}
        ]}]})");
    runtime_.Scenes().LoadScene("Taps");
    Frames(1);
    int under = 0, over = 0;
    auto s1 =
        runtime_.Scenes().Find("Canvas/Under")->GetComponent<Button>()->onClick.Subscribe([&] {
            ++under;
        });
    auto s2 = runtime_.Scenes().Find("Canvas/Over")->GetComponent<Button>()->onClick.Subscribe([&] {
        ++over;
    });
    // Press and release at the same point, then a frame for the input to be handled.
    auto tap = [&](Vec2 p) {
        runtime_.GetInput().PointerDown(p);
        runtime_.GetInput().PointerUp(p);
        Frames(1);
    };
    tap({540, 960});  // over both: the one drawn last wins; a plain image does not catch taps
    // x 450 is left of Over, which starts at 490, but inside Under and Deco. The click must pass
    // through the image to the button below it.
    tap({450, 960});  // only under "Under"
    tap({10, 10});    // nothing
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 1);
    // A press that slides off is no tap.
    runtime_.GetInput().PointerDown({540, 960});
    runtime_.GetInput().PointerUp({900, 100});
    Frames(1);
    EXPECT_EQ(over, 1);
}

}  // namespace
}  // namespace engine::test
