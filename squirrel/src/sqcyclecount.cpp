// The count a collection reports, as scripts of the published engine see it. That engine frees
// most objects by reference counting the moment they are dropped; its collector only ever finds
// objects kept by reference cycles, and what those hold. It walks them newest first, clearing
// each one it meets; clearing one can free others of its cycle at once, and those are not counted.
// Our collector finds every unreachable object, so the count is worked out from the graph of
// those objects. It runs in collections once a script can ask for the count (countCycles), and
// then allocates a few flat arrays and nothing per object.
#include "sqobject.h"

#include <cstdint>
#include <string_view>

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
    // While the count runs, each object's weak-reference slot holds its index instead (tagged
    // with the low bit, which a real pointer never has): finding a child's index then reads the
    // object the collector touches anyway, instead of a lookup table. The destructor puts the
    // slots back.
    CycleCount(GCObject *list, const GCObject *spared)
    {
        for (GCObject *o = list; o; o = o->gcNext) {
            if (o->marked || o->otype == OT_STRING || o == spared) continue;
            weak_.push_back(o->weak);
            o->weak = reinterpret_cast<WeakRef *>((uintptr_t(objs_.size()) << 1) | 1);
            objs_.push_back(o);
        }
        const std::vector<GCObject *> &objs = objs_;
        refs_.assign(objs.size(), 0);
        state_.assign(objs.size(), 0);
        kept_.assign(objs.size(), -1);
        first_.assign(objs.size() + 1, 0);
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
            if (o->otype == OT_CLASS) {
                int32_t j = find(static_cast<Class *>(o)->members);
                if (j >= 0) state_[size_t(j)] |= kUnlisted;
            }
        }
        first_[objs.size()] = uint32_t(edges_.size());
        for (int32_t j : edges_) ++refs_[size_t(j)];
    }
    ~CycleCount()
    {
        for (size_t i = 0; i < objs_.size(); ++i) objs_[i]->weak = weak_[i];
    }
    CycleCount(const CycleCount &) = delete;
    CycleCount &operator=(const CycleCount &) = delete;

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
    // The index of an object being counted, or -1 (reachable objects and strings have none).
    static int32_t find(const GCObject *o)
    {
        if (!o || o->otype == OT_STRING) return -1;
        auto tag = reinterpret_cast<uintptr_t>(o->weak);
        return (tag & 1) ? int32_t(tag >> 1) : -1;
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

    std::vector<GCObject *> objs_; // newest first, as the object list keeps them
    std::vector<int32_t> refs_; // from other unreachable objects
    std::vector<uint8_t> state_;
    std::vector<int32_t> kept_; // a generator keeps its function when cleared
    std::vector<uint32_t> first_;
    std::vector<int32_t> edges_;
    std::vector<WeakRef *> weak_;
};

} // namespace

void noteCountRequests(SharedState *ss, const char *src, size_t len)
{
    if (ss->countCycles) return;
    std::string_view text(src, len);
    ss->countCycles = text.find("collectgarbage") != text.npos || text.find("resurrectunreachable") != text.npos;
}

SQInteger cycleGarbage(SharedState *ss, const GCObject *spared, std::vector<GCObject *> *kept)
{
    CycleCount cc(ss->objects, spared);
    cc.dropAcyclic();
    if (kept) cc.keptByCycles(*kept);
    return cc.sweep();
}

} // namespace sq
} // namespace cartrex
