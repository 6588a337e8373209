/*
 * Flattens the scene trees into a list of items with canvas rectangles, opacity and clip, then
 * draws that list in order. BuildDrawOrder queues every root as a layer, and Walk turns one layer
 * into items, queueing nested layers instead of entering them. Place does the geometry for both
 * Walk and WorldRect, so a rectangle asked for singly agrees with the drawn one. The list holds
 * plain object pointers, so the objects must outlive its use.
 */
#include "engine/render/DrawOrder.h"

#include <algorithm>

#include "engine/render/Renderer.h"
#include "engine/scene/SceneManager.h"

namespace engine {
namespace {

// Maps an object's local space to the canvas: p -> offset + p * k.
struct Xform {
    Vec2 offset{0, 0};
    Vec2 k{1, 1};
    Vec2 Apply(Vec2 p) const { return offset + p * k; }
    Rect Apply(const Rect& r) const {
        Vec2 a = Apply(r.Min());
        return {a.x, a.y, r.w * k.x, r.h * k.y};
    }
};

// A nested layer waits here with its parent's rectangle, transform and opacity, but not its clip:
// layers start unclipped.
struct Layer {
    int order;
    std::size_t sequence;
    SceneObject* object;
    Rect parentLocal;
    Xform parentXform;
    float opacity;
};

// Where an object lands given its parent's local rectangle and transform; gives the object's
// own local rectangle and the transform for its children.
Rect Place(const SceneObject& o, const Rect& parentLocal, const Xform& parent, Rect& local,
           Xform& mine) {
    local = o.Transform().Resolve(parentLocal);
    Vec2 pivot{local.x + local.w * o.Transform().pivot.x,
               local.y + local.h * o.Transform().pivot.y};
    Vec2 s = o.Scale();
    // Scaling leaves the pivot where it is. With a parent offset of 0 and scale 1, a pivot at 100
    // and a scale of 0.5 give an offset of 50, and 50 + 100 * 0.5 is 100 again.
    mine.offset = parent.offset + (pivot - pivot * s) * parent.k;
    mine.k = s * parent.k;
    return mine.Apply(local);
}

class Builder {
  public:
    std::vector<DrawItem> items;
    std::vector<Layer> pending;
    std::size_t sequence = 0;

    void Walk(SceneObject& o, const Rect& parentLocal, const Xform& parentXform, float opacity,
              const std::optional<Rect>& clip, bool layerRoot) {
        // Returning here drops the whole subtree, since children are reached only through their
        // parent.
        if (!o.ActiveSelf() || o.Destroying())
            return;
        // layerRoot marks an object just taken from the queue; without it, an object with its own
        // layer would be queued again forever.
        if (o.OwnLayer() && !layerRoot) {
            pending.push_back(
                {o.SortingOrder(), sequence++, &o, parentLocal, parentXform, opacity});
            return;
        }
        Rect local;
        Xform mine;
        Rect world = Place(o, parentLocal, parentXform, local, mine);
        float alpha = opacity * o.Opacity();
        items.push_back({&o, world, alpha, mine.k.x, clip});
        std::optional<Rect> childClip = clip;
        for (auto& c : o.Components()) {
            if (c->Enabled() && c->ClipsChildren()) {
                // The object's own item above keeps the outer clip; only its children are cut to
                // its rectangle, narrowed by any clip already in force.
                childClip = clip ? clip->Intersect(world) : world;
                break;
            }
        }
        auto& children = o.Children();
        if (children.empty())
            return;
        // Siblings by sorting order, equal orders in their list order.
        bool sorted = true;
        for (std::size_t i = 1; i < children.size() && sorted; ++i)
            sorted = children[i - 1]->SortingOrder() <= children[i]->SortingOrder();
        // Children already in order are walked directly, which saves building and sorting a list
        // of pointers.
        if (sorted) {
            for (auto& child : children)
                Walk(*child, local, mine, alpha, childClip, false);
        } else {
            std::vector<SceneObject*> order;
            order.reserve(children.size());
            for (auto& child : children)
                order.push_back(child.get());
            // The sort must be stable, or siblings of equal order could swap places.
            std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) {
                return a->SortingOrder() < b->SortingOrder();
            });
            for (auto* child : order)
                Walk(*child, local, mine, alpha, childClip, false);
        }
    }
};

}  // namespace

std::vector<DrawItem> BuildDrawOrder(const SceneManager& scenes) {
    Builder b;
    const Rect canvas{0, 0, kCanvasWidth, kCanvasHeight};
    for (Scene* s : scenes.Scenes())
        for (auto& root : s->Roots())
            b.pending.push_back({root->SortingOrder(), b.sequence++, root.get(), canvas, {}, 1.0f});
    // Layers draw by sorting order; a layer found while walking joins the queue.
    std::vector<Layer> done;
    while (!b.pending.empty()) {
        // Equal orders go by sequence, so what was queued first is drawn first. With roots at 0
        // and 5, a layer of order 3 found under the first is drawn between them.
        auto it = std::min_element(b.pending.begin(), b.pending.end(), [](auto& a, auto& c) {
            return a.order != c.order ? a.order < c.order : a.sequence < c.sequence;
        });
        // Copied out first, because erase invalidates the iterator and Walk may grow the vector
        // and move its elements.
        Layer layer = *it;
        b.pending.erase(it);
        b.Walk(*layer.object, layer.parentLocal, layer.parentXform, layer.opacity, std::nullopt,
               true);
    }
    // A member is not moved on return by itself; without std::move the whole list would be copied.
    return std::move(b.items);
}

void DrawScenes(const SceneManager& scenes, Renderer& renderer, const Color& background) {
    renderer.BeginFrame(background);
    std::optional<Rect> clip;
    for (auto& item : BuildDrawOrder(scenes)) {
        // The renderer is told only of changes. The local clip starts as none, matching the
        // unclipped state in which BeginFrame leaves a frame.
        if (item.clip != clip) {
            clip = item.clip;
            renderer.SetClip(clip);
        }
        DrawContext ctx{renderer, item.rect, item.opacity, item.scale};
        for (auto& c : item.object->Components())
            if (c->Enabled())
                c->Draw(ctx);
    }
    renderer.SetClip(std::nullopt);
    renderer.EndFrame();
}

Rect WorldRect(const SceneObject& object) {
    std::vector<const SceneObject*> chain;
    for (const SceneObject* o = &object; o; o = o->Parent())
        chain.push_back(o);
    Rect parentLocal{0, 0, kCanvasWidth, kCanvasHeight};
    Xform parent;
    Rect world;
    // The chain was gathered from the object upwards, so it is read backwards: each parent's
    // rectangle and transform must be known before its child can be placed. Active state, opacity
    // and clips play no part.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Rect local;
        Xform mine;
        world = Place(**it, parentLocal, parent, local, mine);
        parentLocal = local;
        parent = mine;
    }
    return world;
}

}  // namespace engine
