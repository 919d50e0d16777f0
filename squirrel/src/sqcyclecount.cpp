// The count a collection reports, as scripts of the published engine see it. That engine frees
// most objects by reference counting the moment they are dropped; its collector only ever finds
// objects kept by reference cycles, and what those hold. It walks them newest first, clearing
// each one it meets; clearing one can free others of its cycle at once, and those are not counted.
// Our collector finds every unreachable object, so the count is worked out from the graph of
// those objects. Every collection runs this, so it allocates a few flat arrays and nothing per object.
#include "sqobject.h"

#include <cstdint>

namespace cartrex {
namespace sq {

namespace {

// What the published collector keeps a list of: plain objects and closures' outers, not the
// parts ours adds (function prototypes, a class's member table) nor weak references.
bool listed(const GCObject *o)
{
    switch (o->otype) {
    case OT_STRING:
    case OT_WEAKREF:
    case OT_FUNCPROTO: return false;
    default: return true;
    }
}

enum : uint8_t { kFreed = 1, kCleared = 2, kUnlisted = 4 };

class CycleCount {
public:
    explicit CycleCount(const std::vector<GCObject *> &objs) : objs_(objs), refs_(objs.size(), 0), state_(objs.size(), 0),
                                                                  kept_(objs.size(), -1), first_(objs.size() + 1, 0)
    {
        size_t cap = 16;
        while (cap < objs.size() * 2) cap <<= 1;
        slots_.assign(cap, Slot{nullptr, -1});
        for (size_t i = 0; i < objs.size(); ++i) insert(objs[i], int32_t(i));
        GC gc;
        std::vector<GCObject *> children;
        for (size_t i = 0; i < objs.size(); ++i) {
            GCObject *o = objs[i];
            first_[i] = uint32_t(edges_.size());
            o->markChildren(gc);
            gc.takePending(children);
            for (GCObject *c : children) {
                c->marked = false;
                int32_t j = find(c);
                if (j >= 0) edges_.push_back(j);
            }
            if (!listed(o)) state_[i] |= kUnlisted;
            if (o->otype == OT_GENERATOR) kept_[i] = find(static_cast<Generator *>(o)->closure);
        }
        first_[objs.size()] = uint32_t(edges_.size());
        for (size_t i = 0; i < objs.size(); ++i)
            if (objs[i]->otype == OT_CLASS) {
                int32_t j = find(static_cast<Class *>(objs[i])->members);
                if (j >= 0) state_[size_t(j)] |= kUnlisted;
            }
        for (int32_t j : edges_) ++refs_[size_t(j)];
    }

    // Objects nothing but other garbage points to go first, as reference counting frees them;
    // what is left is held by cycles.
    void dropAcyclic()
    {
        std::vector<int32_t> pending;
        for (size_t i = 0; i < objs_.size(); ++i)
            if (refs_[i] == 0) pending.push_back(int32_t(i));
        while (!pending.empty()) {
            size_t i = size_t(pending.back());
            pending.pop_back();
            state_[i] |= kFreed;
            for (uint32_t e = first_[i]; e < first_[i + 1]; ++e)
                if (--refs_[size_t(edges_[e])] == 0) pending.push_back(edges_[e]);
        }
    }

    void keptByCycles(std::vector<GCObject *> &out) const
    {
        for (size_t i = 0; i < objs_.size(); ++i)
            if (!(state_[i] & (kFreed | kUnlisted))) out.push_back(objs_[i]);
    }

    // The walk, newest first (the order of the objects given). The parts ours adds are not on
    // that collector's list: they go with their owners.
    SQInteger sweep()
    {
        SQInteger count = 0;
        std::vector<int32_t> pending;
        for (size_t i = 0; i < objs_.size(); ++i) {
            if (state_[i] & (kFreed | kCleared | kUnlisted)) continue;
            ++count;
            state_[i] |= kCleared;
            for (uint32_t e = first_[i]; e < first_[i + 1]; ++e)
                if (edges_[e] != kept_[i]) pending.push_back(edges_[e]);
            release(pending);
        }
        return count;
    }

private:
    struct Slot {
        GCObject *key;
        int32_t index;
    };
    size_t home(const GCObject *o) const { return (reinterpret_cast<uintptr_t>(o) >> 4) * 0x9E3779B1u & (slots_.size() - 1); }
    void insert(GCObject *o, int32_t index)
    {
        size_t h = home(o);
        while (slots_[h].key) h = (h + 1) & (slots_.size() - 1);
        slots_[h] = Slot{o, index};
    }
    int32_t find(const GCObject *o) const
    {
        for (size_t h = home(o); slots_[h].key; h = (h + 1) & (slots_.size() - 1))
            if (slots_[h].key == o) return slots_[h].index;
        return -1;
    }
    // Each pending reference goes; an object left with none is freed and lets go of what it
    // still holds (a cleared one only of what clearing kept).
    void release(std::vector<int32_t> &pending)
    {
        while (!pending.empty()) {
            size_t i = size_t(pending.back());
            pending.pop_back();
            if ((state_[i] & kFreed) || --refs_[i] > 0) continue;
            state_[i] |= kFreed;
            if (state_[i] & kCleared) {
                if (kept_[i] >= 0) pending.push_back(kept_[i]);
                continue;
            }
            for (uint32_t e = first_[i]; e < first_[i + 1]; ++e) pending.push_back(edges_[e]);
        }
    }

    const std::vector<GCObject *> &objs_;
    std::vector<int32_t> refs_; // from other unreachable objects
    std::vector<uint8_t> state_;
    std::vector<int32_t> kept_; // a generator keeps its function when cleared
    std::vector<uint32_t> first_;
    std::vector<int32_t> edges_;
    std::vector<Slot> slots_;
};

} // namespace

SQInteger cycleGarbage(const std::vector<GCObject *> &unreachable, std::vector<GCObject *> *kept)
{
    if (unreachable.empty()) return 0;
    CycleCount cc(unreachable);
    cc.dropAcyclic();
    if (kept) cc.keptByCycles(*kept);
    return cc.sweep();
}

} // namespace sq
} // namespace cartrex
