/*
 * Checks when a contact begins, lasts and ends, and which components hear of it. The tests build
 * boxes and spheres through the harness, run fixed steps of 0.02 seconds and compare the names
 * collected in the contact logs. Contacts belong to pairs of objects rather than pairs of
 * colliders, and at least one side needs a body. A hook runs when a contact begins, so touching()
 * and contactCount() are what show it lasting or ending. Later tests cover destruction,
 * activation, prototypes and rotated or scaled volumes.
 */
#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include "physics_harness.h"

namespace vollary::testing {
namespace {

using Hits = std::vector<std::string>;

// Eats power-ups on contact, as the bird does.
class Eater final : public Component {
public:
    // Destroys the other object from inside the contact hook, while the step is still handling
    // contacts, so the physics has to cope with losing one side midway.
    void onContact(SceneObject& other) override {
        if (other.name() == "PowerUp(Clone)") other.destroy();
    }
    VOLLARY_COMPONENT(Eater)
};

class Hider final : public Component {
public:
    // Switches the other side off during the hook, possibly before that side has heard of the
    // contact.
    void onContact(SceneObject& other) override { other.setActive(false); }
    VOLLARY_COMPONENT(Hider)
};

TEST(PhysicsContacts, OnceOnBeginAndAgainAfterSeparation) {
    PhysicsHarness h;
    // At 10 units per second a step covers 0.2. Contact needs x = 4.1, halfway between 4.0 after
    // 20 steps and 4.2 after 21, so rounding cannot shift the step in which it begins.
    SceneObject& tube = h.box("Tube", {5.1f, 0.f, 0.f});
    SceneObject& bird = h.bird("Bird", {0.f, 0.f, 0.f});
    auto& rb = *bird.getComponent<RigidBody>();
    rb.velocity = {10.f, 0.f, 0.f};
    // The sphere reaches the box face at x = 4.6 - 0.5 = 4.1, in the 21st step.
    h.steps(20);
    EXPECT_TRUE(PhysicsHarness::hits(bird).empty());
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(bird), Hits{"Tube"});
    EXPECT_EQ(PhysicsHarness::hits(tube), Hits{"Bird"});
    EXPECT_TRUE(h.physics.touching(bird, tube));
    // Passing through: still touching, no repeat.
    h.steps(4);
    // After 25 steps the bird is at x = 5.0, deep inside the box.
    EXPECT_EQ(PhysicsHarness::hits(bird).size(), 1u);
    // Out the other side and back again.
    h.steps(10);
    // After 35 steps the bird is at x = 7.0 and its left edge at 6.5, past the box's far face at
    // 5.6.
    EXPECT_FALSE(h.physics.touching(bird, tube));
    rb.velocity = {-10.f, 0.f, 0.f};
    h.steps(10);
    // Ten steps back bring it from 7.0 to 5.0, crossing the contact limit of 6.1 on the way, so
    // both sides get a second call.
    EXPECT_EQ(PhysicsHarness::hits(bird), (Hits{"Tube", "Tube"}));
    EXPECT_EQ(PhysicsHarness::hits(tube), (Hits{"Bird", "Bird"}));
}

TEST(PhysicsContacts, EveryActiveComponentOfBothSidesIsCalled) {
    PhysicsHarness h;
    SceneObject& tube = h.box("Tube", {0.f, 0.f, 0.f});
    // These two logs come on top of the one the harness reads through hits(), so the tube carries
    // three listeners, one of them disabled.
    auto& second = tube.addComponent<ContactLog>();
    auto& disabled = tube.addComponent<ContactLog>();
    disabled.setEnabled(false);
    SceneObject& bird = h.bird("Bird", {0.f, 0.f, 0.f});
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(tube), Hits{"Bird"});
    EXPECT_EQ(second.hits, Hits{"Bird"});
    EXPECT_TRUE(disabled.hits.empty());
    EXPECT_EQ(PhysicsHarness::hits(bird), Hits{"Tube"});
}

TEST(PhysicsContacts, StaticPairsNeverTouch) {
    PhysicsHarness h;
    SceneObject& a = h.box("A", {0.f, 0.f, 0.f});
    SceneObject& b = h.box("B", {0.5f, 0.f, 0.f});
    // The boxes overlap by half a unit, but neither has a body. Marking one as a trigger does not
    // change that.
    b.getComponent<BoxCollider>()->isTrigger = true;
    h.steps(3);
    EXPECT_TRUE(PhysicsHarness::hits(a).empty());
    EXPECT_TRUE(PhysicsHarness::hits(b).empty());
    EXPECT_EQ(h.physics.contactCount(), 0u);
}

TEST(PhysicsContacts, TwoBodiesTouchAndKinematicBodiesToo) {
    PhysicsHarness h;
    SceneObject& a = h.bird("A", {0.f, 0.f, 0.f});
    SceneObject& b = h.bird("B", {3.f, 0.f, 0.f});
    // A kinematic body ignores its velocity but still takes part in contacts and is called like
    // the other side.
    b.getComponent<RigidBody>()->isKinematic = true;
    a.getComponent<RigidBody>()->velocity = {10.f, 0.f, 0.f};
    h.steps(11);  // centres 1 apart after 10 steps, touching in the 11th
    EXPECT_EQ(PhysicsHarness::hits(a), Hits{"B"});
    EXPECT_EQ(PhysicsHarness::hits(b), Hits{"A"});
}

TEST(PhysicsContacts, SeveralAtOnceInCreationOrder) {
    PhysicsHarness h;
    // All three overlap the bird at once. Sorted by height they would come out as Third, First,
    // Second, so the expected order can only be that of creation.
    h.box("First", {0.f, 0.f, 0.f});
    h.box("Second", {0.f, 0.5f, 0.f});
    h.box("Third", {0.f, -0.5f, 0.f});
    SceneObject& bird = h.bird("Bird", {0.f, 0.f, 0.f});
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(bird), (Hits{"First", "Second", "Third"}));
}

TEST(PhysicsContacts, ColliderOnAChildMovesWithTheBodyAndIgnoresItsOwnBody) {
    PhysicsHarness h;
    SceneObject& tube = h.box("Tube", {5.1f, 0.f, 0.f});
    SceneObject& bird = h.bird("Bird", {0.f, 0.f, 0.f});
    // The small radius keeps the bird itself clear of the tube: at x = 3.2 its sphere ends at 3.3,
    // well short of the face at 4.6. Any contact must then come from the beak.
    bird.getComponent<SphereCollider>()->radius = 0.1f;
    SceneObject& beak = h.box("Beak", {0.f, 0.f, 0.f}, glm::vec3(1.f), &bird);
    beak.setLocalPosition({1.f, 0.f, 0.f});
    bird.getComponent<RigidBody>()->velocity = {10.f, 0.f, 0.f};
    h.steps(1);
    EXPECT_TRUE(PhysicsHarness::hits(beak).empty()) << "no contact with its own body";
    // The beak's face (x + 1.5) reaches the tube's face (4.6) at x = 3.1, in the 16th step.
    h.steps(14);
    EXPECT_TRUE(PhysicsHarness::hits(beak).empty());
    h.steps(1);
    // The contact goes to the object that holds the collider, not to the parent whose body moves
    // it, so the bird's own log stays empty.
    EXPECT_EQ(PhysicsHarness::hits(beak), Hits{"Tube"});
    EXPECT_EQ(PhysicsHarness::hits(tube), Hits{"Beak"});
    EXPECT_TRUE(PhysicsHarness::hits(bird).empty());
}

TEST(PhysicsContacts, BodyAddedToAStaticColliderMakesItLook) {
    PhysicsHarness h;
    SceneObject& tube = h.box("Tube", {0.f, 0.f, 0.f});
    SceneObject& rock = h.box("Rock", {0.5f, 0.f, 0.f});
    h.steps(1);
    EXPECT_TRUE(PhysicsHarness::hits(rock).empty());
    // Neither object moves, so the new body alone has to bring the resting collider into the
    // search. Gravity is off to keep the rock in place.
    rock.addComponent<RigidBody>().useGravity = false;
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(rock), Hits{"Tube"});
    EXPECT_EQ(PhysicsHarness::hits(tube), Hits{"Rock"});
}

TEST(PhysicsContacts, DestroyedObjectEndsItsContacts) {
    PhysicsHarness h;
    SceneObject& bird = h.bird("Bird", {0.f, 0.f, 0.f});
    h.box("PowerUp(Clone)", {0.f, 0.f, 0.f});
    bird.addComponent<Eater>();
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(bird), Hits{"PowerUp(Clone)"});
    // The hook destroyed the power-up during the step, and no trace of the pair may remain
    // afterwards. The one collider left is the bird's.
    EXPECT_EQ(h.physics.contactCount(), 0u) << "the eaten object is gone after the frame";
    EXPECT_EQ(h.physics.colliderCount(), 1u);
    // A new one in the same place is a new contact.
    h.box("PowerUp(Clone)", {0.f, 0.f, 0.f});
    h.steps(1);
    // Same name and same place, yet a different object, so the contact counts as new.
    EXPECT_EQ(PhysicsHarness::hits(bird), (Hits{"PowerUp(Clone)", "PowerUp(Clone)"}));
}

TEST(PhysicsContacts, AnObjectsCollidersMakeOneSideOfOneContact) {
    PhysicsHarness h;
    // Two boxes side by side on one object: x 4.6 to 6.6.
    SceneObject& wall = h.box("Wall", {5.1f, 0.f, 0.f});
    // The first box covers x 4.6 to 5.6 and this one 5.6 to 6.6. The bird can therefore leave the
    // first while still touching the second.
    wall.addComponent<BoxCollider>().center = {1.f, 0.f, 0.f};
    SceneObject& bird = h.bird("Bird", {0.f, 0.f, 0.f});
    auto& rb = *bird.getComponent<RigidBody>();
    rb.velocity = {10.f, 0.f, 0.f};
    h.steps(21);
    EXPECT_EQ(PhysicsHarness::hits(bird), Hits{"Wall"});
    // From the first box into the second alone (the bird at x 6.4): the same contact goes on.
    h.steps(11);
    // After 32 steps the sphere covers x 5.9 to 6.9 and has left the first box. The contact
    // belongs to the two objects, so changing boxes neither ends it nor calls the hooks again.
    EXPECT_TRUE(h.physics.touching(bird, wall));
    h.steps(10);
    // After 42 steps the bird is at x = 8.4, and its left edge at 7.9 is past the wall's end at
    // 6.6.
    EXPECT_FALSE(h.physics.touching(bird, wall));
    EXPECT_EQ(PhysicsHarness::hits(bird), Hits{"Wall"});
    // Moving the object moves every collider on it: here only the second box reaches the bird.
    rb.velocity = glm::vec3(0.f);
    // Relative to the bird, the first box now ends at -0.7, beyond the 0.5 radius, while the
    // second covers -0.7 to 0.3 and overlaps it.
    wall.setPosition({bird.position().x - 1.2f, 0.f, 0.f});
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(bird), (Hits{"Wall", "Wall"}));
    // A collider added while touching joins the object's contact.
    wall.addComponent<BoxCollider>().center = {1.2f, 0.f, 0.f};
    h.steps(1);
    EXPECT_TRUE(h.physics.touching(bird, wall));
    // The new box sits right on the bird, but the pair was already touching, so the log does not
    // grow.
    EXPECT_EQ(PhysicsHarness::hits(bird), (Hits{"Wall", "Wall"}));
    wall.destroy();
    h.steps(1);
    EXPECT_EQ(h.physics.contactCount(), 0u);
    // Destroying the wall has to take all three of its boxes out, leaving the bird's sphere.
    EXPECT_EQ(h.physics.colliderCount(), 1u);
}

TEST(PhysicsContacts, DestroyedButNotYetRemovedTakesNoPart) {
    PhysicsHarness h;
    SceneObject& bird = h.bird("Bird", {0.f, 0.f, 0.f});
    SceneObject& tube = h.box("Tube", {0.f, 0.f, 0.f});
    // Steps the physics directly instead of through the harness, so that destroyed objects stay in
    // the world until flushDestroyed is called below.
    h.physics.step();
    EXPECT_TRUE(h.physics.touching(bird, tube));
    tube.destroy();
    h.physics.step();  // before the end of the frame
    EXPECT_FALSE(h.physics.touching(bird, tube));
    SceneObject& other = h.box("Other", {0.f, 0.f, 0.f});
    // Destroyed before its first step, this object must not start a contact, even though its
    // collider is still in the world.
    other.destroy();
    h.physics.step();
    EXPECT_EQ(PhysicsHarness::hits(bird), Hits{"Tube"});
    h.world.flushDestroyed();
    EXPECT_EQ(h.physics.colliderCount(), 1u);
}

TEST(PhysicsContacts, InactiveObjectsAreIgnoredAndRejoinWhenActivated) {
    PhysicsHarness h;
    SceneObject& bird = h.bird("Bird", {0.f, 0.f, 0.f});
    SceneObject& segment = h.world.create("Segment");
    SceneObject& tube = h.box("Tube", {0.f, 0.f, 0.f}, glm::vec3(1.f), &segment);
    // Only the parent is switched off. The tube below it has to drop out as well, and return when
    // the parent does.
    segment.setActive(false);
    h.steps(2);
    EXPECT_TRUE(PhysicsHarness::hits(bird).empty());
    segment.setActive(true);
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(bird), Hits{"Tube"});
    // The bird goes inactive: the contact ends, and begins again when it is back.
    bird.setActive(false);
    h.steps(1);
    EXPECT_FALSE(h.physics.touching(bird, tube));
    bird.setActive(true);
    h.steps(1);
    // The bird came back to the same spot, but its absence ended the contact, so the meeting
    // counts again.
    EXPECT_EQ(PhysicsHarness::hits(bird), (Hits{"Tube", "Tube"}));
    // A disabled collider takes no part either.
    tube.getComponent<BoxCollider>()->setEnabled(false);
    h.steps(1);
    EXPECT_FALSE(h.physics.touching(bird, tube));
}

TEST(PhysicsContacts, HookThatDeactivatesTheOtherSideSkipsIt) {
    PhysicsHarness h;
    SceneObject& tube = h.box("Tube", {0.f, 0.f, 0.f});
    // The tube is older, so its components hear first and hide the bird.
    tube.addComponent<Hider>();
    SceneObject& bird = h.bird("Bird", {0.f, 0.f, 0.f});
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(tube), Hits{"Bird"});
    // The contact was found with both sides active, but the bird is inactive by the time its turn
    // comes, so its hooks are skipped.
    EXPECT_TRUE(PhysicsHarness::hits(bird).empty());
}

TEST(PhysicsContacts, PrototypesNeverTakePart) {
    PhysicsHarness h;
    SceneObject& bird = h.bird("Bird", {0.f, 0.f, 0.f});
    // The template gives a name, a position, an identity rotation, a scale and a function that
    // adds the components to the root.
    ObjectTemplate& tpl =
        h.world.addTemplate({"PowerUp", {0.f, 0.f, 0.f}, {1.f, 0.f, 0.f, 0.f}, glm::vec3(1.f), [](SceneObject& root) {
                                 root.addComponent<BoxCollider>();
                             }});
    SceneObject& proto = h.world.prototype(tpl);
    EXPECT_TRUE(proto.isPrototype());
    h.steps(2);
    EXPECT_TRUE(PhysicsHarness::hits(bird).empty());
    // The prototype has a box at the bird's position, but the count covers the bird alone. An
    // instance of the same template does take part, under the name with the clone suffix.
    EXPECT_EQ(h.physics.colliderCount(), 1u);
    h.world.instantiate(tpl);
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(bird), Hits{"PowerUp(Clone)"});
}

TEST(PhysicsContacts, ObjectsAlreadyInTheWorldArePickedUp) {
    World world;
    SceneObject& bird = world.create("Bird");
    bird.addComponent<RigidBody>().useGravity = false;
    bird.addComponent<SphereCollider>();
    auto& log = bird.addComponent<ContactLog>();
    world.create("Tube").addComponent<BoxCollider>();
    // Created after the objects, so it missed their creation and has to collect what the world
    // already holds.
    PhysicsWorld physics(world);
    world.addObserver(&physics);
    physics.step();
    // The physics is declared after the world and so destroyed before it. Unregistering here keeps
    // the world from holding a pointer to a dead observer.
    world.removeObserver(&physics);
    EXPECT_EQ(log.hits, Hits{"Tube"});
}

// Rotated and scaled objects: the contact follows the true volume, not its axis-aligned box.
struct ShapeCase {
    // Used as the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // In degrees.
    glm::vec3 boxEuler;
    glm::vec3 boxScale;
    glm::vec3 birdAt;
    bool touches;
};

class RotatedAndScaled : public ::testing::TestWithParam<ShapeCase> {};

// Places a bird of radius 0.25 near a 6 x 1 x 1 bar at the origin and checks whether the two touch
// once the bar is turned and scaled.
TEST_P(RotatedAndScaled, ContactFollowsTheTransformedVolume) {
    const ShapeCase& c = GetParam();
    PhysicsHarness h;
    SceneObject& tube = h.box("Tube", {0.f, 0.f, 0.f}, {6.f, 1.f, 1.f});
    tube.setLocalEulerAngles(c.boxEuler);
    tube.setLocalScale(c.boxScale);
    SceneObject& bird = h.bird("Bird", c.birdAt, 0.25f);
    h.steps(1);
    EXPECT_EQ(!PhysicsHarness::hits(bird).empty(), c.touches);
}

// The bar reaches 3 along its length and 0.5 sideways, or 0.75 with the bird's radius added.
// Scaling depth by 3 raises that to 1.5 + 0.25 = 1.75, so a bird at 1.6 touches. At 45 degrees the
// bar's world box reaches about 2.47 on x and y, so it contains both diagonal places. Each is
// about 2.69 from the centre: along the bar that is inside 3, across it far beyond 0.75.
INSTANTIATE_TEST_SUITE_P(Shapes, RotatedAndScaled,
                         ::testing::Values(
                             // A bar 6 long along x.
                             ShapeCase{"flatBarReachesSideways", {0, 0, 0}, {1, 1, 1}, {2.9f, 0, 0}, true},
                             ShapeCase{"flatBarMissesAbove", {0, 0, 0}, {1, 1, 1}, {0, 2.9f, 0}, false},
                             // Stood upright by a quarter turn about the depth axis.
                             ShapeCase{"uprightBarReachesAbove", {0, 0, 90}, {1, 1, 1}, {0, 2.9f, 0}, true},
                             ShapeCase{"uprightBarMissesSideways", {0, 0, 90}, {1, 1, 1}, {2.9f, 0, 0}, false},
                             // Scaled: the bar doubles in length.
                             ShapeCase{"scaledBarReachesFarther", {0, 0, 0}, {2, 1, 1}, {5.9f, 0, 0}, true},
                             ShapeCase{"unscaledDepthMisses", {0, 0, 0}, {2, 1, 1}, {0, 0, 0.9f}, false},
                             ShapeCase{"scaledDepthReaches", {0, 0, 0}, {1, 1, 3}, {0, 0, 1.6f}, true},
                             // At 45 degrees: inside the axis-aligned box, outside the bar.
                             ShapeCase{"diagonalBarAlong", {0, 0, 45}, {1, 1, 1}, {1.9f, 1.9f, 0}, true},
                             ShapeCase{"diagonalBarCornerOfItsBox", {0, 0, 45}, {1, 1, 1}, {1.9f, -1.9f, 0}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsContacts, RotatedBoxAgainstRotatedBox) {
    PhysicsHarness h;
    // Two bars crossed at 45 degrees, apart along the diagonal: their world boxes overlap but
    // the bars do not.
    SceneObject& a = h.box("A", {0.f, 0.f, 0.f}, {4.f, 0.5f, 1.f});
    a.setLocalEulerAngles({0, 0, 45});
    // Built by hand with its own body and log, since one side needs a body for the boxes to be
    // compared at all.
    SceneObject& b = h.world.create("B");
    b.setPosition({1.2f, -1.2f, 0.f});
    b.setLocalEulerAngles({0, 0, 45});
    b.addComponent<BoxCollider>().size = {4.f, 0.5f, 1.f};
    b.addComponent<RigidBody>().useGravity = false;
    b.addComponent<ContactLog>();
    h.steps(1);
    EXPECT_TRUE(PhysicsHarness::hits(b).empty());
    // Measured across the bars, the offset of 1.2 was about 1.70 and this one is about 0.28. The
    // bars are each 0.25 thick on either side of their centre lines, so they meet below 0.5.
    b.setPosition({0.2f, -0.2f, 0.f});
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(b), Hits{"A"});
}

TEST(PhysicsContacts, ColliderCentreOffsetsTheVolume) {
    PhysicsHarness h;
    SceneObject& tube = h.box("Tube", {0.f, 0.f, 0.f});
    tube.getComponent<BoxCollider>()->center = {0.f, 3.f, 0.f};
    tube.setLocalScale({1.f, 2.f, 1.f});  // the centre is scaled too: the box sits at y = 6
    SceneObject& bird = h.bird("Bird", {0.f, 3.f, 0.f}, 0.25f);
    h.steps(1);
    // The scaled box covers y 5 to 7. Had the centre stayed at 3, the box would cover 2 to 4 and
    // touch this bird.
    EXPECT_TRUE(PhysicsHarness::hits(bird).empty());
    bird.setPosition({0.f, 6.f, 0.f});
    h.steps(1);
    EXPECT_EQ(PhysicsHarness::hits(bird), Hits{"Tube"});
}

}  // namespace
}  // namespace vollary::testing
