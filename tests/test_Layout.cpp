#include "tests/support/FormFixture.h"
#include "tests/support/SaveDialogs.h"

#include <string>

namespace {

class Layout : public FormFixture {
  protected:
    // Left and right edge of a control in the bar's coordinates.
    std::pair<int, int> Edges(gpointer control) {
        graphene_rect_t bounds;
        EXPECT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(control),
                                              GTK_WIDGET(form->pnlBarreAdresse), &bounds));
        return {int(bounds.origin.x), int(bounds.origin.x + bounds.size.width)};
    }

    // Outer height of a control, its border included.
    int Height(gpointer control) {
        graphene_rect_t bounds;
        EXPECT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(control), GTK_WIDGET(control), &bounds));
        return int(bounds.size.height);
    }

    // The text of the tooltip on screen, empty when none is shown. The toolkit parents its
    // tooltip window to the window it belongs to.
    std::string ShownTooltip() {
        for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(form)); child;
             child = gtk_widget_get_next_sibling(child)) {
            if (!gtk_widget_get_mapped(child) || !GTK_IS_NATIVE(child))
                continue;
            for (GtkWidget* w = child; w; w = NextInTree(child, w))
                if (GTK_IS_LABEL(w))
                    return gtk_label_get_text(GTK_LABEL(w));
        }
        return "";
    }

    // Depth-first successor of w inside root.
    static GtkWidget* NextInTree(GtkWidget* root, GtkWidget* w) {
        if (GtkWidget* child = gtk_widget_get_first_child(w))
            return child;
        for (; w && w != root; w = gtk_widget_get_parent(w))
            if (GtkWidget* sibling = gtk_widget_get_next_sibling(w))
                return sibling;
        return nullptr;
    }

    void Present(int width) {
        // With no window manager the window keeps the size it asks for.
        gtk_window_unmaximize(GTK_WINDOW(form));
        gtk_window_set_default_size(GTK_WINDOW(form), width, 455);
        ShowAndSettle();
        ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_width(GTK_WIDGET(form)) == width; }));
    }
};

class BarWidths : public Layout, public ::testing::WithParamInterface<int> {};

// Widening the window widens only the address box; everything else keeps its size and order.
TEST_P(BarWidths, EdgesOfEveryControl) {
    int width = GetParam(), extra = width - 704;
    Present(width);
    using E = std::pair<int, int>;
    EXPECT_EQ(Edges(form->imgBack), E(0, 32));
    EXPECT_EQ(Edges(form->imgForward), E(32, 64));
    EXPECT_EQ(Edges(form->imgRefresh), E(64, 96));
    EXPECT_EQ(Edges(form->eAdresse), E(99, 411 + extra));
    EXPECT_EQ(Edges(form->imgGo), E(414 + extra, 446 + extra));
    EXPECT_EQ(Edges(form->imgHTML), E(446 + extra, 481 + extra));
    EXPECT_EQ(Edges(form->imgPhoto), E(481 + extra, 513 + extra));
    EXPECT_EQ(Edges(form->pnlZoom), E(513 + extra, 698 + extra));
    EXPECT_EQ(Height(form->pnlBarreAdresse), 32);
    EXPECT_EQ(Height(form->eAdresse), 22);
    EXPECT_EQ(Height(form->tbZoom), 21);

    graphene_rect_t view;
    // The client area: below the title bar where the window draws its own.
    GtkWidget* client = gtk_window_get_child(GTK_WINDOW(form));
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(form->EdgeBrowser), client, &view));
    EXPECT_EQ(int(view.origin.y), 38);
    EXPECT_EQ(int(view.origin.x), 0);
    EXPECT_EQ(int(view.size.width), width);
    EXPECT_EQ(int(view.size.height), 455 - 38);
}

INSTANTIATE_TEST_SUITE_P(DesignAndWider, BarWidths, ::testing::Values(704, 1004));

TEST_F(Layout, TabGoesFromTheAddressBoxToTheWebViewAndSkipsTheRest) {
    Present(704);
    gtk_widget_grab_focus(GTK_WIDGET(form->eAdresse));
    input->Key("Tab");
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(form));
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(gtk_widget_is_ancestor(focus, GTK_WIDGET(form->EdgeBrowser)));
}

TEST_F(Layout, PicturesNeverTakeTheFocus) {
    Present(704);
    SaveDialogDriver dialogs(*input); // cancels the dialog the camera opens
    gtk_widget_grab_focus(GTK_WIDGET(form->eAdresse));
    for (TImage* picture : {form->imgBack, form->imgForward, form->imgRefresh, form->imgGo,
                            form->imgHTML, form->imgPhoto}) {
        EXPECT_FALSE(gtk_widget_get_focusable(GTK_WIDGET(picture)));
        input->Click(GTK_WIDGET(picture));
        EXPECT_FALSE(gtk_widget_has_focus(GTK_WIDGET(picture)));
    }
}

TEST_F(Layout, LogoIsDrawnAtItsOwnSizeWithACrossCursor) {
    Present(704);
    EXPECT_EQ(gtk_widget_get_width(GTK_WIDGET(form->imgHTML)), 35);
    EXPECT_EQ(form->imgHTML->width, 32);
    GdkCursor* cursor = gtk_widget_get_cursor(GTK_WIDGET(form->imgHTML));
    ASSERT_NE(cursor, nullptr);
    EXPECT_STREQ(gdk_cursor_get_name(cursor), "crosshair");
}

TEST_F(Layout, EachPictureShowsAShortTooltipOnHover) {
    Present(704);
    struct Case {
        TImage* picture;
        const char* tooltip;
    } cases[] = {
        {form->imgBack, "Back"},
        {form->imgForward, "Forward"},
        {form->imgRefresh, "Reload the page"},
        {form->imgGo, "Go to the address"},
        {form->imgHTML, "Open the maker's home page"},
        {form->imgPhoto, "Save the page as a picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tooltip);
        // A pointer enters and then moves on, as a hand does. A loaded compositor now and then
        // drops the motion that would start the tooltip's wait; the hand then moves once more.
        input->MoveTo(GTK_WIDGET(c.picture), 4, 4);
        input->MoveTo(GTK_WIDGET(c.picture));
        if (!RunUntil([&] { return ShownTooltip() == c.tooltip; }, 5))
            input->MoveTo(GTK_WIDGET(c.picture),
                          gtk_widget_get_width(GTK_WIDGET(c.picture)) / 2.0 + 1);
        EXPECT_TRUE(RunUntil([&] { return ShownTooltip() == c.tooltip; }, 5)) << ShownTooltip();
    }
}

} // namespace
