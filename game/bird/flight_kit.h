#pragma once
// The flight kit: what the arcade (F...) and the adventure (F1...) twins share, so a twin holds only
// what its mode does differently.
//
// - ForwardMotion (forward_motion.h): base of the forward motions. The tunables both declare, the
//   pause freeze and thaw, the contact rule (power-up, or crash: nudge and stop), the core of
//   restartGame (restartCore), advance() for the move and the acceleration, raiseStoppedMenu() and
//   report() to the record keeper. It is a SegmentChain.
// - SegmentChain (segment_chain.h): current, next, last and active segments; placeAtEnd at the end
//   plus the template's x; the hand-over; stream() takes the next-template choice as a callable
//   (the arcade's random draw, the adventure's shuffle bag and bird house).
// - FlapControl (flap_control.h): base of the flap controls, with the free functions flapInput,
//   pitchTarget and tiltToward that any flap control may call.
// - bird_body.h: freezeBird, thawBird, nudgeAndStop and placeForRestart on the bird's rigid body.
// - game/shell/siblings.h: the mode tables kArcadeSiblings and kAdventureSiblings, and sibling<T>()
//   that looks a component up by its class's own name (staticClassName, from the field macro).
// - Typed links in game/shell: Pausable, StoppedBirdMenu (the menu the forward motion raises),
//   LightState (what the camera's light modes ask). The in-game menus' base implements the first two.
// - The scene side is game/scenes/flight_scene_kit.h (bird, camera, HUD, pop-up, pause, menus).
//
// A twin passes its mode table to its base and declares all its fields, base ones included, in
// its own VOLLARY_COMPONENT list, in the order its dump shows them. Each twin checks its class name
// against its mode table with a static_assert next to its class.
#include "game/bird/bird_body.h"
#include "game/bird/flap_control.h"
#include "game/bird/forward_motion.h"
#include "game/bird/segment_chain.h"
