// The count a collection reports, as scripts of the published engine see it. That engine frees
// most objects by reference counting the moment they are dropped; its collector only ever finds
// objects kept by reference cycles, and what those hold. It walks them newest first, clearing
// each one it meets; clearing one can free others of its cycle at once, and those are not counted.
// Our collector finds every unreachable object, so the count is worked out from the graph of
// those objects.
#include "sqobject.h"

#include <unordered_map>

namespace cartrex {
namespace sq {

namespace {

// What the published collector keeps a list of: plain objects, not the parts ours adds
// (a class's member table, closures' outers, function prototypes) nor weak references.
bool listed(const GCObject *o)
{
    switch (o->otype) {
    case OT_STRING:
    case OT_WEAKREF:
    case OT_OUTER:
    case OT_FUNCPROTO: return false;
    default: return true;
    }
}

struct Node {
    GCObject *obj;
    std::vector<int> children;
    int refs = 0;       // from other unreachable objects
    int keptChild = -1; // a generator keeps its function when cleared
    bool freed = false;
    bool cleared = false;
    bool internal = false;
};

class CycleCount {
public:
    explicit CycleCount(const std::vector<GCObject *> &unreachable)
    {
        nodes_.reserve(unreachable.size());
        for (GCObject *o : unreachable) {
            index_[o] = int(nodes_.size());
            nodes_.push_back(Node{o, {}});
        }
        for (Node &n : nodes_) {
            GC gc;
            n.obj->markChildren(gc);
            for (GCObject *c : gc.takePending()) {
                c->marked = false;
                auto it = index_.find(c);
                if (it != index_.end()) n.children.push_back(it->second);
            }
            if (n.obj->otype == OT_CLASS) internalize(static_cast<Class *>(n.obj)->members);
            if (n.obj->otype == OT_GENERATOR) n.keptChild = find(static_cast<Generator *>(n.obj)->closure);
        }
        for (const Node &n : nodes_)
            for (int c : n.children) ++nodes_[size_t(c)].refs;
    }

    // Objects nothing but other garbage points to go first, as reference counting frees them;
    // what is left is held by cycles.
    void dropAcyclic()
    {
        std::vector<int> queue;
        for (size_t i = 0; i < nodes_.size(); ++i)
            if (nodes_[i].refs == 0) queue.push_back(int(i));
        while (!queue.empty()) {
            Node &n = nodes_[size_t(queue.back())];
            queue.pop_back();
            n.freed = true;
            for (int c : n.children)
                if (--nodes_[size_t(c)].refs == 0) queue.push_back(c);
        }
    }

    void keptByCycles(std::vector<GCObject *> &out) const
    {
        for (const Node &n : nodes_)
            if (!n.freed && listed(n.obj) && !n.internal) out.push_back(n.obj);
    }

    // The walk, newest first (the order of `unreachable`).
    SQInteger sweep()
    {
        SQInteger count = 0;
        for (size_t i = 0; i < nodes_.size(); ++i) {
            Node &n = nodes_[i];
            // The parts ours adds are not on that collector's list: they go with their owners.
            if (n.freed || n.cleared || !listed(n.obj) || n.internal) continue;
            ++count;
            n.cleared = true;
            for (int c : n.children)
                if (c != n.keptChild) release(c);
        }
        return count;
    }

private:
    int find(GCObject *o) const
    {
        auto it = index_.find(o);
        return it == index_.end() ? -1 : it->second;
    }
    void internalize(GCObject *o)
    {
        int i = find(o);
        if (i >= 0) nodes_[size_t(i)].internal = true;
    }
    // One reference to c goes; at none, c is freed and lets go of what it still holds.
    void release(int c)
    {
        std::vector<int> pending{c};
        while (!pending.empty()) {
            Node &n = nodes_[size_t(pending.back())];
            pending.pop_back();
            if (n.freed || --n.refs > 0) continue;
            n.freed = true;
            if (n.cleared) {
                if (n.keptChild >= 0) pending.push_back(n.keptChild);
                continue;
            }
            for (int d : n.children) pending.push_back(d);
        }
    }

    std::vector<Node> nodes_;
    std::unordered_map<GCObject *, int> index_;
};

} // namespace

SQInteger cycleGarbage(const std::vector<GCObject *> &unreachable, std::vector<GCObject *> *kept)
{
    CycleCount cc(unreachable);
    cc.dropAcyclic();
    if (kept) cc.keptByCycles(*kept);
    return cc.sweep();
}

} // namespace sq
} // namespace cartrex
