/*
 * Starts the program and reads its accessible tree from the AT-SPI bus, then checks the bar's
 * buttons, address box and zoom slider. The program's application is found on the desktop by
 * process id and flattened into nodes in depth-first order, skipping web document subtrees. Every
 * node holds a reference to its accessible, released by Clear and TearDown. ReadTree collects
 * again and again until a node named "Address" appears; the tests then look nodes up by name and
 * check roles, states and the action and value interfaces, and some of them press buttons or move
 * the slider through the bus.
 */
#include "tests/support/MainLoop.h"
#include "tests/support/Program.h"

#include <atspi/atspi.h>

#include <string>
#include <vector>

namespace {

// The picture buttons of the bar, by the names they are announced with.
const char* const pictures[] = {
    "Back", "Forward", "Reload", "Go", "Maker's home page", "Save page as picture",
};

// What a screen reader is told about the bar, read from the running program through the
// accessibility bus.
class Accessibility : public Program {
  protected:
    // accessible is a reference owned by the node, released only through Clear or TearDown.
    struct Node {
        AtspiAccessible* accessible;
        AtspiRole role;
        std::string name;
    };

    // Any result other than 0 fails the whole suite before a test runs.
    static void SetUpTestSuite() { ASSERT_EQ(atspi_init(), 0) << "no accessibility bus"; }

    void TearDown() override {
        for (Node& node : nodes)
            g_object_unref(node.accessible);
        // The references are released before the program is torn down.
        Program::TearDown();
    }

    // The started program's entry on the accessibility bus, or null.
    AtspiAccessible* FindApplication() {
        // The process id, which the subprocess gives as a decimal string.
        int pid = std::stoi(g_subprocess_get_identifier(process));
        AtspiAccessible* desktop = atspi_get_desktop(0);
        AtspiAccessible* found = nullptr;
        int count = atspi_accessible_get_child_count(desktop, nullptr);
        // Stops at the first match. Children that do not match are released; the match keeps its
        // reference, which the caller must release.
        for (int i = 0; i < count && !found; ++i) {
            AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, i, nullptr);
            if (application && int(atspi_accessible_get_process_id(application, nullptr)) == pid)
                found = application;
            else if (application)
                g_object_unref(application);
        }
        g_object_unref(desktop);
        return found;
    }

    // Reads the program's tree once its window is shown with the bar in it.
    void ReadTree() {
        Start();
        ASSERT_TRUE(RunUntil([&] { return FindWindow("Velmo?") != 0; }, 30));
        AtspiAccessible* application = nullptr;
        ASSERT_TRUE(RunUntil([&] { return (application = FindApplication()) != nullptr; }, 30));
        // The tree can still be growing, so each attempt clears and collects it again; without
        // Clear the nodes would pile up. On failure, Dump shows the last tree read.
        ASSERT_TRUE(RunUntil(
            [&] {
                Clear();
                Collect(application);
                return Find("Address") != nullptr;
            },
            30))
            << Dump();
        // Releases the reference returned by FindApplication.
        g_object_unref(application);
    }

    void Clear() {
        for (Node& node : nodes)
            g_object_unref(node.accessible);
        nodes.clear();
    }

    void Collect(AtspiAccessible* accessible) {
        AtspiRole role = atspi_accessible_get_role(accessible, nullptr);
        // The page is the web engine's business, not the bar's.
        if (role == ATSPI_ROLE_DOCUMENT_WEB || role == ATSPI_ROLE_DOCUMENT_FRAME)
            return;
        // The node is stored before its children, in preorder, with a reference of its own, so the
        // child's reference can be released after the recursion.
        nodes.push_back({ATSPI_ACCESSIBLE(g_object_ref(accessible)), role,
                         Take(atspi_accessible_get_name(accessible, nullptr))});
        int count = atspi_accessible_get_child_count(accessible, nullptr);
        for (int i = 0; i < count; ++i)
            if (AtspiAccessible* child =
                    atspi_accessible_get_child_at_index(accessible, i, nullptr)) {
                Collect(child);
                g_object_unref(child);
            }
    }

    static std::string Take(char* text) {
        // A null name is stored as an empty string, and the C string is freed either way.
        std::string value = text ? text : "";
        g_free(text);
        return value;
    }

    // Where names repeat, the earliest node in preorder is returned.
    const Node* Find(const std::string& name) const {
        for (const Node& node : nodes)
            if (node.name == name)
                return &node;
        return nullptr;
    }

    static bool Has(const Node& node, AtspiStateType state) {
        // The state set is a new object and is released once it has been read.
        AtspiStateSet* states = atspi_accessible_get_state_set(node.accessible);
        bool has = atspi_state_set_contains(states, state);
        g_object_unref(states);
        return has;
    }

    std::string Dump() const {
        std::string text;
        for (const Node& node : nodes)
            text += Take(atspi_role_get_name(node.role)) + " '" + node.name + "'\n";
        return text;
    }

    std::vector<Node> nodes;
};

TEST_F(Accessibility, PicturesAreNamedButtonsThatNeverTakeTheFocus) {
    ReadTree();
    for (const char* name : pictures) {
        SCOPED_TRACE(name);
        const Node* button = Find(name);
        ASSERT_NE(button, nullptr) << Dump();
        EXPECT_EQ(button->role, ATSPI_ROLE_PUSH_BUTTON);
        // The pictures are buttons, yet none of them can take the keyboard focus.
        EXPECT_FALSE(Has(*button, ATSPI_STATE_FOCUSABLE));
    }
}

// Each picture offers the one action a button has, under the name screen readers look for.
TEST_F(Accessibility, PicturesOfferAClickAction) {
    ReadTree();
    for (const char* name : pictures) {
        SCOPED_TRACE(name);
        const Node* button = Find(name);
        ASSERT_NE(button, nullptr) << Dump();
        AtspiAction* action = atspi_accessible_get_action_iface(button->accessible);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(atspi_action_get_n_actions(action, nullptr), 1);
        // The action's name comes back as an allocated string; Take frees it and compares it.
        EXPECT_EQ(Take(atspi_action_get_action_name(action, 0, nullptr)), "click");
        g_object_unref(action);
    }
}

// Typed and pressed through the accessibility bus alone: the address, Go, then Back.
TEST_F(Accessibility, ClickingThePicturesGoesAndGoesBack) {
    ReadTree();
    Window window = 0;
    auto captionIs = [&](const std::string& caption) {
        return RunUntil(
            [&] { return (window = FindWindow("Velmo?")) && TitleOf(window) == caption; }, 30);
    };
    // The start page cannot be reached here; its error page completes all the same.
    ASSERT_TRUE(captionIs("Velmo? + Problem loading page")) << TitleOf(window);

    AtspiEditableText* address =
        atspi_accessible_get_editable_text_iface(Find("Address")->accessible);
    ASSERT_NE(address, nullptr);
    // Sets the address through the EditableText interface, with no keyboard input.
    ASSERT_TRUE(atspi_editable_text_set_text_contents(address, "about:blank", nullptr));
    g_object_unref(address);
    auto click = [&](const char* name) {
        AtspiAction* action = atspi_accessible_get_action_iface(Find(name)->accessible);
        ASSERT_NE(action, nullptr) << name;
        // Index 0 is the single action that PicturesOfferAClickAction expects each picture to
        // have.
        EXPECT_TRUE(atspi_action_do_action(action, 0, nullptr)) << name;
        g_object_unref(action);
    };
    click("Go");
    EXPECT_TRUE(captionIs("Velmo? + ")) << TitleOf(window); // about:blank has no title
    click("Back");
    EXPECT_TRUE(captionIs("Velmo? + Problem loading page")) << TitleOf(window);
}

TEST_F(Accessibility, AddressBoxAndZoomSliderAreNamedAndTheSliderCanBeMoved) {
    ReadTree();
    const Node* address = Find("Address");
    ASSERT_NE(address, nullptr) << Dump();
    EXPECT_EQ(address->role, ATSPI_ROLE_TEXT);
    EXPECT_TRUE(Has(*address, ATSPI_STATE_EDITABLE));

    const Node* zoom = Find("Zoom");
    ASSERT_NE(zoom, nullptr) << Dump();
    EXPECT_EQ(zoom->role, ATSPI_ROLE_SLIDER);
    AtspiValue* value = atspi_accessible_get_value_iface(zoom->accessible);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(atspi_value_get_minimum_value(value, nullptr), 0);
    EXPECT_EQ(atspi_value_get_maximum_value(value, nullptr), 30);
    // The slider runs from 0 to 30 and starts at 10.
    EXPECT_EQ(atspi_value_get_current_value(value, nullptr), 10);

    // Moved by an assistive technology, the slider zooms as if dragged.
    ASSERT_TRUE(atspi_value_set_current_value(value, 20, nullptr));
    // A node's name is read only when it is collected, so each attempt reads the whole tree again
    // to see the label change; the test expects 20 on the slider to show as "200 %".
    EXPECT_TRUE(RunUntil([&] {
        Clear();
        AtspiAccessible* application = FindApplication();
        Collect(application);
        // Releases the application found on this attempt; Clear releases the collected nodes on
        // the next one.
        g_object_unref(application);
        for (const Node& node : nodes)
            if (node.role == ATSPI_ROLE_LABEL && node.name == "200 %")
                return true;
        return false;
    })) << Dump();
    // The value interface is released only once the wait has ended.
    g_object_unref(value);
}

} // namespace
