/*
 * Owns the nodes and keeps each edge in the source's ordered direct list, as a packed id pair in
 * `edges_` for membership tests, and, when added after the last baseline, in
 * `connectsSinceBaseline_`. Each change goes through `EdgesChanged`, which bumps the version and
 * drops the reach sets `ReachFrom` fills on demand and the indirect lists `MaterializeClosures`
 * rebuilds only when read. Removals and `Recompute` start a new baseline, since the replay can
 * only add edges.
 */
#include "graph/ConnectivityGraph.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <ostream>

namespace tarvex {
namespace {
// `fetch_add` returns the old value, so the first node gets 1; being atomic, concurrent `AddNode`
// calls still get distinct ids.
std::atomic<std::int32_t> nextNodeId{1};
}  // namespace

// A const read can rebuild every node's indirect list, since the graph's cache state is mutable.
const std::vector<GraphNode*>& GraphNode::IndirectConnections() const {
  graph_->MaterializeClosures();
  return indirect_;
}

ConnectivityGraph::ConnectivityGraph() = default;
ConnectivityGraph::~ConnectivityGraph() = default;

// From-id fills the high 32 bits, to-id the low: ids 3 and 5 give 0x0000000300000005. The uint32
// cast stops a negative id from sign-extending over the high half.
std::uint64_t ConnectivityGraph::EdgeKey(const GraphNode* from, const GraphNode* to) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(from->id_)) << 32) |
         static_cast<std::uint32_t>(to->id_);
}

GraphNode* ConnectivityGraph::AddNode() {
  auto node = std::unique_ptr<GraphNode>(new GraphNode(nextNodeId.fetch_add(1), this));
  GraphNode* raw = node.get();
  nodes_.push_back(std::move(node));
  byId_.emplace(raw->id_, raw);
  return raw;
}

// Any edge may change any source's reach, so the whole cache goes, not just the touched node's
// entry.
void ConnectivityGraph::EdgesChanged() {
  ++version_;
  closuresValid_ = false;
  reach_.clear();
}

// Each node records how many direct edges it has now and the history empties, so the next replay
// starts from the present lists.
void ConnectivityGraph::StartNewBaseline() {
  for (auto& node : nodes_) node->baselineDirect_ = node->direct_.size();
  connectsSinceBaseline_.clear();
  EdgesChanged();
}

// A duplicate edge returns early, leaving version and caches as they were.
void ConnectivityGraph::Connect(GraphNode* from, GraphNode* to) {
  if (!edges_.insert(EdgeKey(from, to)).second) return;
  from->direct_.push_back(to);
  connectsSinceBaseline_.emplace_back(from, to);
  EdgesChanged();
}

// The replay cannot remove edges, so a new baseline starts, even when the edge was absent.
void ConnectivityGraph::Disconnect(GraphNode* from, GraphNode* to) {
  if (edges_.erase(EdgeKey(from, to)) != 0) {
    from->direct_.erase(std::find(from->direct_.begin(), from->direct_.end(), to));
  }
  StartNewBaseline();
}

// Incoming edges are cut from every node's list and from `edges_`, then the outgoing keys; erasing
// from `nodes_` destroys the node, so pointers to it dangle.
void ConnectivityGraph::RemoveNode(GraphNode* node) {
  for (auto& other : nodes_) {
    auto& direct = other->direct_;
    auto kept = std::remove(direct.begin(), direct.end(), node);
    if (kept != direct.end()) {
      direct.erase(kept, direct.end());
      edges_.erase(EdgeKey(other.get(), node));
    }
  }
  for (GraphNode* target : node->direct_) edges_.erase(EdgeKey(node, target));
  byId_.erase(node->id_);
  nodes_.erase(std::find_if(nodes_.begin(), nodes_.end(), [node](const auto& n) { return n.get() == node; }));
  StartNewBaseline();
}

void ConnectivityGraph::ClearConnections() {
  for (auto& node : nodes_) {
    node->direct_.clear();
    node->indirect_.clear();
    node->baselineDirect_ = 0;
  }
  edges_.clear();
  connectsSinceBaseline_.clear();
  reach_.clear();
  closuresValid_ = true;
  ++version_;
}

void ConnectivityGraph::Recompute() { StartNewBaseline(); }

// Depth-first walk with an explicit stack, so a long chain cannot overflow the call stack; `from`
// joins its own reach only if a cycle leads back to it.
const ConnectivityGraph::Reach& ConnectivityGraph::ReachFrom(const GraphNode* from) const {
  auto& slot = reach_[from];
  if (slot) return *slot;
  slot = std::make_unique<Reach>();
  Reach& reached = *slot;
  std::vector<const GraphNode*> pending(from->direct_.begin(), from->direct_.end());
  while (!pending.empty()) {
    const GraphNode* node = pending.back();
    pending.pop_back();
    if (!reached.insert(node).second) continue;
    for (const GraphNode* next : node->direct_) {
      if (!reached.count(next)) pending.push_back(next);
    }
  }
  return reached;
}

// Returns before touching the cache, so a node without outgoing edges never gets a reach entry; a
// direct edge is answered from `edges_`.
bool ConnectivityGraph::IsConnected(const GraphNode* from, const GraphNode* to) const {
  if (from->direct_.empty()) return false;
  if (edges_.count(EdgeKey(from, to))) return true;
  return ReachFrom(from).count(to) != 0;
}

// At each node it takes the first listed successor not yet on the path that still reaches `to`, so
// the path follows edge order and need not be shortest; `onPath` stops loops.
std::vector<GraphNode*> ConnectivityGraph::Path(GraphNode* from, GraphNode* to) const {
  std::vector<GraphNode*> path;
  if (!IsConnected(from, to)) return path;
  std::unordered_set<const GraphNode*> onPath;
  GraphNode* visit = from;
  while (visit) {
    path.push_back(visit);
    onPath.insert(visit);
    if (visit == to) return path;
    if (edges_.count(EdgeKey(visit, to))) {
      path.push_back(to);
      return path;
    }
    GraphNode* next = nullptr;
    for (GraphNode* candidate : visit->direct_) {
      if (!onPath.count(candidate) && IsConnected(candidate, to)) {
        next = candidate;
        break;
      }
    }
    visit = next;
  }
  return path;
}

GraphNode* ConnectivityGraph::FindById(std::int32_t id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

// Unknown ids make this and the other id overloads do nothing or answer false or empty.
void ConnectivityGraph::Connect(std::int32_t from, std::int32_t to) {
  GraphNode* a = FindById(from);
  GraphNode* b = FindById(to);
  if (a && b) Connect(a, b);
}

void ConnectivityGraph::Disconnect(std::int32_t from, std::int32_t to) {
  GraphNode* a = FindById(from);
  GraphNode* b = FindById(to);
  if (a && b) Disconnect(a, b);
}

void ConnectivityGraph::RemoveNode(std::int32_t id) {
  if (GraphNode* node = FindById(id)) RemoveNode(node);
}

bool ConnectivityGraph::IsConnected(std::int32_t from, std::int32_t to) const {
  GraphNode* a = FindById(from);
  GraphNode* b = FindById(to);
  return a && b && IsConnected(a, b);
}

std::vector<GraphNode*> ConnectivityGraph::Path(std::int32_t from, std::int32_t to) const {
  GraphNode* a = FindById(from);
  GraphNode* b = FindById(to);
  if (!a || !b) return {};
  return Path(a, b);
}

// Replays the edge history through the incremental algorithm: first the recompute that set the
// baseline (nodes in order; a node not yet reached still has its whole direct list, and each node
// reconnects its saved list one edge at a time), then every later connect in the order it
// happened. Each connect appends the edge, moves the target out of the indirect list if it was
// there, and otherwise lets the source absorb the target's reach and every node that reaches the
// source absorb the source's. Direct and indirect lists stay disjoint throughout.
void ConnectivityGraph::MaterializeClosures() const {
  if (closuresValid_) return;
  const std::size_t count = nodes_.size();
  std::unordered_map<const GraphNode*, std::size_t> index;
  index.reserve(count);
  for (std::size_t i = 0; i < count; ++i) index.emplace(nodes_[i].get(), i);
  std::vector<std::vector<GraphNode*>> direct(count);
  std::vector<std::unordered_set<const GraphNode*>> reached(count);
  for (std::size_t i = 0; i < count; ++i) {
    GraphNode& node = *nodes_[i];
    node.indirect_.clear();
    // Only edges older than the baseline are taken here; the rest return through the history
    // replay.
    direct[i].assign(node.direct_.begin(), node.direct_.begin() + static_cast<std::ptrdiff_t>(node.baselineDirect_));
    reached[i].insert(direct[i].begin(), direct[i].end());
  }

  // absorb(t, x): t takes x's direct and indirect targets it has not reached yet, appending each
  // to its indirect list in the order met.
  auto absorb = [&](std::size_t t, std::size_t x) {
    if (t == x) return;
    GraphNode& taker = *nodes_[t];
    auto take = [&](GraphNode* y) {
      if (reached[t].insert(y).second) taker.indirect_.push_back(y);
    };
    for (GraphNode* y : direct[x]) take(y);
    // Appending to the taker's list while walking the giver's is safe: they differ.
    const auto& giverIndirect = nodes_[x]->indirect_;
    for (std::size_t k = 0; k < giverIndirect.size(); ++k) take(giverIndirect[k]);
  };
  auto connect = [&](GraphNode* from, GraphNode* to) {
    const std::size_t a = index.at(from);
    const std::size_t b = index.at(to);
    if (std::find(direct[a].begin(), direct[a].end(), to) != direct[a].end()) return;
    direct[a].push_back(to);
    // Already reached through others: the edge turns an indirect target into a direct one and
    // nothing new becomes reachable.
    if (!reached[a].insert(to).second) {
      auto& indirect = from->indirect_;
      indirect.erase(std::find(indirect.begin(), indirect.end(), to));
      return;
    }
    absorb(a, b);
    // Every other node already reaching `from` takes its new reach: with A->B present, connecting
    // B->C lets A take C as indirect.
    for (std::size_t s = 0; s < count; ++s) {
      if (s != a && reached[s].count(from)) absorb(s, a);
    }
  };

  for (std::size_t i = 0; i < count; ++i) {
    std::vector<GraphNode*> saved;
    saved.swap(direct[i]);
    // `take` never re-adds a reached node, so these sit in `reached` only as direct targets;
    // erasing them lets `connect` count each as new and absorb its reach.
    for (GraphNode* y : saved) reached[i].erase(y);
    for (GraphNode* y : saved) connect(nodes_[i].get(), y);
  }
  for (const auto& [from, to] : connectsSinceBaseline_) connect(from, to);
  // Debug builds check that the replay rebuilt each node's actual direct list.
  for (std::size_t i = 0; i < count; ++i) assert(direct[i] == nodes_[i]->direct_);
  closuresValid_ = true;
}

// An estimate from sizes and capacities, not the allocator's real use.
std::size_t ConnectivityGraph::MemoryBytes() const {
  std::size_t bytes = sizeof(*this);
  for (const auto& node : nodes_) {
    bytes += sizeof(GraphNode) + sizeof(node) +
             (node->direct_.capacity() + node->indirect_.capacity()) * sizeof(GraphNode*);
  }
  // Hash containers: one bucket pointer per bucket plus a node per element.
  const std::size_t hashNode = 2 * sizeof(void*) + sizeof(std::uint64_t);
  bytes += edges_.bucket_count() * sizeof(void*) + edges_.size() * hashNode;
  bytes += byId_.bucket_count() * sizeof(void*) + byId_.size() * hashNode;
  bytes += connectsSinceBaseline_.capacity() * sizeof(connectsSinceBaseline_[0]);
  for (const auto& [node, reach] : reach_) {
    bytes += hashNode + sizeof(Reach) + reach->bucket_count() * sizeof(void*) + reach->size() * hashNode;
  }
  return bytes;
}

// Reading the indirect list may first rebuild every node's closures.
void ConnectivityGraph::PrintNode(std::ostream& out, const GraphNode& node) {
  out << "GraphNode(" << node.id() << ")\n\tConnected to:";
  for (const GraphNode* n : node.DirectConnections()) out << ' ' << n->id();
  out << "\n\tIndirectly connected to:";
  for (const GraphNode* n : node.IndirectConnections()) out << ' ' << n->id();
}

void ConnectivityGraph::Print(std::ostream& out) const {
  for (const auto& node : nodes_) {
    PrintNode(out, *node);
    out << '\n';
  }
}

}  // namespace tarvex
