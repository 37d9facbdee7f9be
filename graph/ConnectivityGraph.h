#pragma once
// Which fields a change of a field reaches. An edge A -> B means a rule computes B from A.
//
// Reachability answers (`IsConnected`) come from a per-source cache filled by one iterative
// walk and dropped whenever an edge or node changes, so a query is a hash lookup and a long
// chain costs memory linear in its length. The ordered indirect lists, which only the text form
// shows, are rebuilt on demand by replaying the edge history through the incremental absorption
// algorithm, so they come out exactly as if every closure had been maintained eagerly.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "graph/GraphNode.h"

namespace tarvex {

class ConnectivityGraph {
 public:
  ConnectivityGraph();
  ~ConnectivityGraph();
  ConnectivityGraph(const ConnectivityGraph&) = delete;
  ConnectivityGraph& operator=(const ConnectivityGraph&) = delete;

  // Node ids come from one process-wide counter that starts at 1 and is never reset.
  GraphNode* AddNode();
  void Connect(GraphNode* from, GraphNode* to);
  void Disconnect(GraphNode* from, GraphNode* to);
  void RemoveNode(GraphNode* node);
  void ClearConnections();
  void Recompute();
  bool IsConnected(const GraphNode* from, const GraphNode* to) const;
  // Nodes from `from` to `to` along direct edges; empty when `to` is not reached.
  std::vector<GraphNode*> Path(GraphNode* from, GraphNode* to) const;

  GraphNode* FindById(std::int32_t id) const;
  void Connect(std::int32_t from, std::int32_t to);
  void Disconnect(std::int32_t from, std::int32_t to);
  void RemoveNode(std::int32_t id);
  bool IsConnected(std::int32_t from, std::int32_t to) const;
  std::vector<GraphNode*> Path(std::int32_t from, std::int32_t to) const;

  const std::vector<std::unique_ptr<GraphNode>>& nodes() const { return nodes_; }
  // Changes whenever an edge may have come or gone; equal versions mean equal reachability.
  std::uint64_t version() const { return version_; }
  std::size_t EdgeCount() const { return edges_.size(); }
  // Bytes held by the graph's own structures (nodes, edge lists, caches), for measurement.
  std::size_t MemoryBytes() const;

  void Print(std::ostream& out) const;
  static void PrintNode(std::ostream& out, const GraphNode& node);

 private:
  friend class GraphNode;
  using Reach = std::unordered_set<const GraphNode*>;

  static std::uint64_t EdgeKey(const GraphNode* from, const GraphNode* to);
  void EdgesChanged();
  void StartNewBaseline();
  const Reach& ReachFrom(const GraphNode* from) const;
  void MaterializeClosures() const;

  std::vector<std::unique_ptr<GraphNode>> nodes_;
  std::unordered_map<std::int32_t, GraphNode*> byId_;
  std::unordered_set<std::uint64_t> edges_;
  // Edges added since the closures were last recomputed from scratch, in order.
  std::vector<std::pair<GraphNode*, GraphNode*>> connectsSinceBaseline_;
  mutable bool closuresValid_ = true;
  std::uint64_t version_ = 0;
  mutable std::unordered_map<const GraphNode*, std::unique_ptr<Reach>> reach_;
};

}  // namespace tarvex
