/*
 * Checks the connectivity graph's direct and indirect connection lists under different orders of
 * connecting, after disconnections and node removal, and in its path, id and printed forms. A
 * helper names nodes by single letters and turns the graph's lists back into letter strings, so
 * expected orders read as short texts. The file also checks a long chain against a memory bound,
 * and checks that Relationship sorts its entries, keeps duplicates, shares its list between copies
 * until one is written, and throws IndexError past its end.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "graph/ConnectivityGraph.h"
#include "graph/Relationship.h"

namespace tarvex {
namespace {

// Nodes named by letters; lists written as the letters of their nodes.
struct NamedGraph {
  // Creates a node the first time a letter is named, so nodes exist in the order letters are first
  // mentioned.
  GraphNode* Node(char name) {
    auto it = nodes_.find(name);
    if (it != nodes_.end()) return it->second;
    GraphNode* node = graph_.AddNode();
    nodes_[name] = node;
    names_[node] = name;
    return node;
  }
  void Connect(const char* edges) {
    // Reads the text as pairs, so "ABBC" connects A to B and then B to C; an odd trailing letter
    // is ignored.
    for (const char* e = edges; e[0] && e[1]; e += 2) {
      GraphNode* from = Node(e[0]);
      graph_.Connect(from, Node(e[1]));
    }
  }
  std::string Names(const std::vector<GraphNode*>& list) {
    std::string text;
    for (GraphNode* n : list) text += names_.at(n);
    return text;
  }
  // The lists keep the graph's own order, so each expected string also fixes the order of
  // discovery.
  std::string Direct(char name) { return Names(Node(name)->DirectConnections()); }
  std::string Indirect(char name) { return Names(Node(name)->IndirectConnections()); }

  ConnectivityGraph graph_;
  std::map<char, GraphNode*> nodes_;
  std::map<GraphNode*, char> names_;
};

class GraphTest : public testing::Test, public NamedGraph {};

TEST(GraphClosureTest, ClosuresFollowEveryOrderOfConnecting) {
  struct Case {
    const char* edges;
    const char* directA;
    const char* indirectA;
    const char* directB;
    const char* indirectB;
  };
  const Case cases[] = {
      {"ABBC", "B", "C", "C", ""},    // A->B then B->C
      {"BCAB", "B", "C", "C", ""},    // the same built the other way round: C reaches A by absorption
      {"ABBA", "B", "A", "A", "B"},   // a cycle: each reaches itself
      {"ABBCAC", "BC", "", "C", ""},  // C moves from the indirect to the direct list
      {"ABAB", "B", "", "", ""},      // a second connect changes nothing
  };
  for (const auto& c : cases) {
    NamedGraph g;
    // Creating A, B and C first fixes their creation order, whatever order the edge text names
    // them in.
    g.Node('A'), g.Node('B'), g.Node('C');
    g.Connect(c.edges);
    EXPECT_EQ(g.Direct('A'), c.directA) << c.edges;
    EXPECT_EQ(g.Indirect('A'), c.indirectA) << c.edges;
    EXPECT_EQ(g.Direct('B'), c.directB) << c.edges;
    EXPECT_EQ(g.Indirect('B'), c.indirectB) << c.edges;
  }
}

TEST_F(GraphTest, RemovalsRecomputeEveryClosure) {
  Connect("ABBC");
  // A reached C only through B, so cutting B to C also empties A's indirect list.
  graph_.Disconnect(Node('B'), Node('C'));
  EXPECT_EQ(Indirect('A'), "");
  EXPECT_FALSE(graph_.IsConnected(Node('A'), Node('C')));

  Connect("BC");
  // Removing B drops the edges A to B and B to C, leaving A and C as the only nodes, with no
  // connections.
  graph_.RemoveNode(Node('B'));
  EXPECT_EQ(Direct('A'), "");
  EXPECT_EQ(Indirect('A'), "");
  EXPECT_EQ(Direct('C'), "");
  EXPECT_EQ(graph_.nodes().size(), 2u);
}

TEST_F(GraphTest, IndirectOrderIsTheIncrementalOrderAfterMixedChanges) {
  // D reaches C, then B, by absorption; a later recompute discovers them in direct-list order.
  Connect("DAABAC");
  EXPECT_EQ(Indirect('D'), "BC");
  Connect("BE");
  EXPECT_EQ(Indirect('D'), "BCE");
  EXPECT_EQ(Indirect('A'), "E");
  graph_.Disconnect(Node('A'), Node('C'));
  // The disconnection recomputes D's closure from its direct list: through A it finds B and then
  // E, while C is now unreachable.
  EXPECT_EQ(Indirect('D'), "BE");
  Connect("EC");
  // E to C makes C reachable again through E, so C is appended after E instead of returning to its
  // old place.
  EXPECT_EQ(Indirect('D'), "BEC");
  EXPECT_TRUE(graph_.IsConnected(Node('D'), Node('C')));
  EXPECT_FALSE(graph_.IsConnected(Node('C'), Node('D')));
}

TEST_F(GraphTest, PathAndIdsAndTextForm) {
  Connect("ABBCAD");
  EXPECT_EQ(Names(graph_.Path(Node('A'), Node('C'))), "ABC");
  // A reaches C but nothing leads back, so the reverse path is empty rather than reversed.
  EXPECT_EQ(Names(graph_.Path(Node('C'), Node('A'))), "");
  EXPECT_EQ(Names(graph_.Path(Node('A')->id(), Node('B')->id())), "AB");
  EXPECT_TRUE(graph_.IsConnected(Node('A')->id(), Node('C')->id()));
  // Id 0 names no node here, so the id overloads answer false or do nothing instead of failing.
  EXPECT_FALSE(graph_.IsConnected(Node('A')->id(), 0));
  graph_.Connect(0, Node('A')->id());  // an id that names no node does nothing

  EXPECT_EQ(Node('B')->id(), Node('A')->id() + 1);
  ConnectivityGraph other;
  // Ids come from one counter shared by all graphs, so a new graph's first node follows D, the
  // last node made here.
  EXPECT_EQ(other.AddNode()->id(), Node('D')->id() + 1) << "ids keep counting across graphs";

  std::ostringstream text;
  ConnectivityGraph::PrintNode(text, *Node('A'));
  // The printed form lists direct ids in connection order, B then D, and indirect ids after them
  // on their own line.
  EXPECT_EQ(text.str(), "GraphNode(" + std::to_string(Node('A')->id()) + ")\n\tConnected to: " +
                            std::to_string(Node('B')->id()) + " " + std::to_string(Node('D')->id()) +
                            "\n\tIndirectly connected to: " + std::to_string(Node('C')->id()));
}

TEST(GraphChainTest, LongChainIsReachableWithoutQuadraticMemory) {
  ConnectivityGraph graph;
  std::vector<GraphNode*> nodes;
  for (int i = 0; i < 100000; ++i) nodes.push_back(graph.AddNode());
  for (int i = 0; i + 1 < 100000; ++i) graph.Connect(nodes[i], nodes[i + 1]);
  EXPECT_TRUE(graph.IsConnected(nodes.front(), nodes.back()));
  EXPECT_FALSE(graph.IsConnected(nodes.back(), nodes.front()));
  // A closure holding every downstream node per node would need about five billion entries on this
  // chain, so the 64 MiB bound rules that out.
  EXPECT_LT(graph.MemoryBytes(), std::size_t{64} << 20);
}

struct Item {
  int value;
  friend std::ostream& operator<<(std::ostream& out, const Item& item) { return out << item.value; }
};

TEST(RelationshipTest, SortedSharedAndCopiedOnWrite) {
  Item a{1}, b{2};
  Relationship<Item> first, second;
  first.Insert(&a), first.Insert(&b);
  second.Insert(&b), second.Insert(&a);
  // The two were filled in opposite orders yet compare equal, so insertion sorts the entries or
  // ignores their order.
  EXPECT_EQ(first, second);

  Relationship<Item> copy = first;
  EXPECT_TRUE(copy.SharesListWith(first));
  // The copy shares the list until its first insert; after that it holds its own three entries
  // while first keeps two.
  copy.Insert(&a);
  EXPECT_FALSE(copy.SharesListWith(first));
  EXPECT_EQ(copy.size(), 3u);
  EXPECT_EQ(first.size(), 2u);
  EXPECT_THROW(first[2], IndexError);

  Relationship<Item> twice;
  // A second insert of the same pointer is kept, so a Relationship counts duplicates.
  twice.Insert(&a), twice.Insert(&a);
  EXPECT_EQ(twice.size(), 2u);
  std::ostringstream text;
  text << twice;
  EXPECT_EQ(text.str(), "Relationship (<1><1>)");
}

}  // namespace
}  // namespace tarvex
