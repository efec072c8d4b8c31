#pragma once
// The ranking client lives on one object that survives scene loads. Every scene builder calls
// this; the first call creates the object, later ones find it by its tag.
namespace vollary {

class Engine;
class QuovaRankingConnector;

QuovaRankingConnector& ensureRankingConnector(Engine& engine);

}  // namespace vollary
