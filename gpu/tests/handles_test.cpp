/*
 * Drives the handle template with a fake object that counts how often it is referenced and
 * released, so ownership can be checked without a GPU. Adopting takes over a reference that
 * already exists, retaining adds one, and the handle gives its reference back when it is
 * destroyed, reset or assigned over. The compile-time checks fix which real handle kinds may be
 * copied and which may only be moved.
 */
#include "gpu/handles.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace {

// A stand-in object whose reference count the handle drives through the two functions.
struct FakeObject {
    // Starts at one, the reference the creator of an object holds and passes on by adopting.
    int references = 1;
    int add_refs = 0;
    int releases = 0;
};

void fake_add_ref(FakeObject* object) {
    ++object->references;
    ++object->add_refs;
}

void fake_release(FakeObject* object) {
    --object->references;
    ++object->releases;
}

using Shared = gpu::Handle<FakeObject*, fake_add_ref, fake_release, true>;
using Owned = gpu::Handle<FakeObject*, fake_add_ref, fake_release, false>;

// Shared handles are the kinds the design hands to several owners (a paint callback keeps the
// pipeline and bind group alive while the editor recreates its target).
static_assert(std::is_copy_constructible_v<Shared> && std::is_copy_assignable_v<Shared>);
// Copying an owned handle has to fail at compile time; a second owner must be asked for with
// retain.
static_assert(!std::is_copy_constructible_v<Owned> && !std::is_copy_assignable_v<Owned>);
// A move that cannot throw lets standard containers shift handles about without risking a
// half-finished move.
static_assert(std::is_nothrow_move_constructible_v<Owned>);
static_assert(std::is_copy_constructible_v<gpu::RenderPipeline>);
static_assert(std::is_copy_constructible_v<gpu::BindGroup>);
static_assert(std::is_copy_constructible_v<gpu::TextureView>);
static_assert(!std::is_copy_constructible_v<gpu::Device>);
static_assert(!std::is_copy_constructible_v<gpu::Buffer>);
static_assert(!std::is_copy_constructible_v<gpu::CommandEncoder>);
// The handle adds no state of its own to the raw pointer.
static_assert(sizeof(gpu::Device) == sizeof(WGPUDevice));

TEST(GpuHandles, AdoptTakesOverTheReferenceAndDestructionReleasesItOnce) {
    FakeObject object;
    {
        Owned handle = Owned::adopt(&object);
        EXPECT_EQ(handle.get(), &object);
        EXPECT_EQ(object.add_refs, 0);
    }
    EXPECT_EQ(object.releases, 1);
    EXPECT_EQ(object.references, 0);
}

TEST(GpuHandles, RetainAddsAReferenceToABorrowedObject) {
    FakeObject object;
    {
        // The count goes from 1 to 2 and back to 1, so the caller's own reference survives the
        // handle.
        Owned handle = Owned::retain(&object);
        EXPECT_EQ(object.references, 2);
    }
    EXPECT_EQ(object.references, 1);
}

TEST(GpuHandles, CopiesOfSharedHandlesEachHoldAReference) {
    FakeObject object;
    Shared first = Shared::adopt(&object);
    {
        // Construction makes the count 2 and the assignment below makes it 3; leaving the block
        // takes two away again.
        Shared second = first;
        Shared third;
        third = second;
        EXPECT_EQ(object.references, 3);
        EXPECT_EQ(third.get(), &object);
    }
    EXPECT_EQ(object.references, 1);
    first.reset();
    EXPECT_EQ(object.references, 0);
    EXPECT_FALSE(first);
}

TEST(GpuHandles, AssigningOverAHandleReleasesTheObjectItHeld) {
    FakeObject old_object;
    FakeObject new_object;
    Shared target = Shared::adopt(&old_object);
    Shared source = Shared::adopt(&new_object);
    // The old object drops from 1 to 0 and the new one rises from 1 to 2, held by both handles.
    target = source;
    EXPECT_EQ(old_object.references, 0);
    EXPECT_EQ(new_object.references, 2);

    FakeObject first;
    FakeObject second;
    Owned owned = Owned::adopt(&first);
    owned = Owned::adopt(&second);
    EXPECT_EQ(first.references, 0);
    EXPECT_EQ(second.references, 1);
    owned.reset();
    EXPECT_EQ(second.references, 0);
    EXPECT_EQ(second.releases, 1);
}

TEST(GpuHandles, SelfAssignmentKeepsTheReference) {
    FakeObject object;
    Shared handle = Shared::adopt(&object);
    Shared& alias = handle;
    // With a count of one, releasing before adding would bring the object to zero while it is
    // still in use, and a self-move must not empty the handle.
    handle = alias;
    handle = std::move(alias);
    EXPECT_EQ(handle.get(), &object);
    EXPECT_EQ(object.references, 1);
}

TEST(GpuHandles, MovingTransfersOwnershipWithoutCountChanges) {
    FakeObject object;
    Owned source = Owned::adopt(&object);
    Owned target = std::move(source);
    EXPECT_FALSE(source);
    EXPECT_EQ(target.get(), &object);
    Owned assigned;
    assigned = std::move(target);
    EXPECT_FALSE(target);
    EXPECT_EQ(object.add_refs, 0);
    EXPECT_EQ(object.releases, 0);
}

TEST(GpuHandles, ReleaseHandsTheReferenceBackToTheCaller) {
    FakeObject object;
    Owned handle = Owned::adopt(&object);
    // Ownership leaves the handle without a release call, so the reset below finds nothing to give
    // back.
    FakeObject* raw = handle.release();
    EXPECT_EQ(raw, &object);
    EXPECT_FALSE(handle);
    handle.reset();
    EXPECT_EQ(object.releases, 0);
}

TEST(GpuHandles, EmptyHandlesCallNothing) {
    // The fake functions dereference their argument, so calling either of them for a null handle
    // would crash here.
    Shared empty;
    Shared copy = empty;
    Shared retained = Shared::retain(nullptr);
    copy.reset();
    EXPECT_FALSE(empty);
    EXPECT_FALSE(retained);
    EXPECT_TRUE(empty == copy);
}

}  // namespace
