#include "tests/support/MainLoop.h"
#include "tests/support/Program.h"

#include <atspi/atspi.h>

#include <string>
#include <vector>

namespace {

// What a screen reader is told about the bar, read from the running program through the
// accessibility bus.
class Accessibility : public Program {
  protected:
    struct Node {
        AtspiAccessible* accessible;
        AtspiRole role;
        std::string name;
    };

    static void SetUpTestSuite() { ASSERT_EQ(atspi_init(), 0) << "no accessibility bus"; }

    void TearDown() override {
        for (Node& node : nodes)
            g_object_unref(node.accessible);
        Program::TearDown();
    }

    // The started program's entry on the accessibility bus, or null.
    AtspiAccessible* FindApplication() {
        int pid = std::stoi(g_subprocess_get_identifier(process));
        AtspiAccessible* desktop = atspi_get_desktop(0);
        AtspiAccessible* found = nullptr;
        int count = atspi_accessible_get_child_count(desktop, nullptr);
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
        ASSERT_TRUE(RunUntil(
            [&] {
                Clear();
                Collect(application);
                return Find("Address") != nullptr;
            },
            30))
            << Dump();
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
        std::string value = text ? text : "";
        g_free(text);
        return value;
    }

    const Node* Find(const std::string& name) const {
        for (const Node& node : nodes)
            if (node.name == name)
                return &node;
        return nullptr;
    }

    static bool Has(const Node& node, AtspiStateType state) {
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
    for (const char* name :
         {"Back", "Forward", "Reload", "Go", "Maker's home page", "Save page as picture"}) {
        SCOPED_TRACE(name);
        const Node* button = Find(name);
        ASSERT_NE(button, nullptr) << Dump();
        EXPECT_EQ(button->role, ATSPI_ROLE_PUSH_BUTTON);
        EXPECT_FALSE(Has(*button, ATSPI_STATE_FOCUSABLE));
    }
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
    EXPECT_EQ(atspi_value_get_current_value(value, nullptr), 10);

    // Moved by an assistive technology, the slider zooms as if dragged.
    ASSERT_TRUE(atspi_value_set_current_value(value, 20, nullptr));
    EXPECT_TRUE(RunUntil([&] {
        Clear();
        AtspiAccessible* application = FindApplication();
        Collect(application);
        g_object_unref(application);
        for (const Node& node : nodes)
            if (node.role == ATSPI_ROLE_LABEL && node.name == "200 %")
                return true;
        return false;
    })) << Dump();
    g_object_unref(value);
}

} // namespace
