#pragma once
namespace vollary {
class Engine;
// A small scene for checking the engine and the runner on their own: a few objects with fields.
void buildRunnerTestScene(Engine& engine);
}  // namespace vollary
