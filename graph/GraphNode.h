#pragma once
// One field's node in a connectivity graph: its direct successors in the order the edges were
// added, and (kept by the graph) the further nodes it reaches.
#include <cstdint>
#include <vector>

namespace tarvex {

class ConnectivityGraph;

class GraphNode {
 public:
  std::int32_t id() const { return id_; }
  const std::vector<GraphNode*>& DirectConnections() const { return direct_; }
  // Nodes reached through two or more edges and not directly, in discovery order.
  const std::vector<GraphNode*>& IndirectConnections() const;
  ConnectivityGraph& graph() const { return *graph_; }

 private:
  friend class ConnectivityGraph;
  GraphNode(std::int32_t id, ConnectivityGraph* graph) : id_(id), graph_(graph) {}

  std::int32_t id_;
  std::vector<GraphNode*> direct_;
  std::vector<GraphNode*> indirect_;
  ConnectivityGraph* graph_;
  // Direct edges that were already there when the closures were last recomputed from scratch.
  std::size_t baselineDirect_ = 0;
};

}  // namespace tarvex
