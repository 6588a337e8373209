#include "app/GameStartup.h"

#include <memory>

#include "app/PlaceholderScreens.h"
#include "engine/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "session/GameController.h"
#include "session/GameMode.h"
#include "session/Tag.h"
#include "settings/Storage.h"

namespace app {

void StartGame(engine::Runtime& runtime, const Options& options) {
    settings::Storage::Load(options.assetsDir);
    RegisterPlaceholderScreens();

    // The scene controller and the match controller live for the whole run; the flow starts at
    // state None on the first frame.
    auto root = std::make_unique<engine::SceneObject>("GameController");
    root->SetTag(session::Tag::GAME_CONTROLLER);
    engine::SceneObject& object = runtime.Scenes().Persistent().AddRoot(std::move(root));
    auto& controller = object.AddComponent<session::GameController>();
    auto& mode = object.AddComponent<session::GameMode>();
    mode.SetPersistentDataPath(options.dataDir);
    controller.GameLogic = mode.Handle<session::GameMode>();
    mode.GameControl = controller.Handle<session::GameController>();
}

}  // namespace app
