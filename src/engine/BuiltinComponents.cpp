/*
 * Fills the shared ComponentRegistry with the engine's own component types, tying each name to its
 * C++ class. It has to run before any of these names is looked up there.
 */
#include "engine/BuiltinComponents.h"

#include "engine/SceneSingleton.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Popups.h"
#include "engine/ui/UiEventSwitch.h"
#include "engine/widgets/Animator.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Carousel.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/ProgressBar.h"
#include "engine/widgets/ScrollList.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"

namespace engine {

void RegisterBuiltinComponents() {
    auto& r = ComponentRegistry::Instance();
    r.Register<Image>("Image");
    r.Register<Text>("Text");
    r.Register<Button>("Button");
    // The marker that Input searches for when Escape is pressed; the object carrying it gets the
    // tap.
    r.Register<EscapeKey>("EscapeKey");
    r.Register<Toggle>("Toggle");
    r.Register<InputField>("InputField");
    r.Register<ScrollList>("ScrollList");
    r.Register<Carousel>("Carousel");
    r.Register<ProgressBar>("ProgressBar");
    r.Register<Animator>("Animator");
    r.Register<Popup>("Popup");
    r.Register<HidePopupOnTap>("HidePopupOnTap");
    // These names are lookup keys, so renaming one breaks whatever refers to the component by its
    // old name.
    r.Register<UiEventSwitch>("UiEventSwitch");
    r.Register<DontDestroyComponent>("DontDestroyComponent");
}

}  // namespace engine
