/*
 * Drives the history menus of the back and forward pictures. The fixture visits a chain of served
 * pages, opens a menu with a right click or a held press, reads the menu's mapped labels and picks
 * one as a pointer would. Each visit waits for exactly one more navigation completion. The start
 * page the window requests when shown is the first completion, so the counts the tests expect stay
 * exact. Tests compare the listed labels, the page reached, the caption and the server's request
 * counts.
 */
#include "tests/support/FormFixture.h"

#include <string>
#include <vector>

namespace {

class History : public FormFixture {
  protected:
    static void SetUpTestSuite() {
        FormFixture::SetUpTestSuite();
        // Titles differ from paths so the menus can be seen to list titles; /untitled has none and
        // is listed by its address instead.
        server->AddHtml("/first", "First");
        server->AddHtml("/second", "Second_page");
        server->AddHtml("/untitled", nullptr, "no title");
        server->AddHtml("/fourth", "Fourth");
        for (int i = 1; i <= 12; ++i)
            server->AddHtml("/page" + std::to_string(i), ("Page " + std::to_string(i)).c_str());
    }

    void Visit(const std::vector<std::string>& paths) {
        ShowAndSettle();
        for (const std::string& path : paths) {
            // Counting from the current size, not from the path's index, keeps the wait right
            // whatever completions came before.
            size_t before = completions.size();
            Go(server->Url(path));
            ASSERT_TRUE(WaitForCompletions(before + 1)) << path;
            ASSERT_EQ(Address(), server->Url(path));
        }
    }

    // The labels of the open history menu's items, top to bottom, once it shows.
    std::vector<GtkWidget*> MenuItems() {
        std::vector<GtkWidget*> items;
        RunUntil(
            [&] {
                // Collect appends, so each poll starts empty; without this, labels from earlier
                // polls would pile up.
                items.clear();
                if (form->pmHistory && gtk_widget_get_mapped(form->pmHistory))
                    Collect(form->pmHistory, items);
                return !items.empty();
            },
            5);
        return items;
    }

    static void Collect(GtkWidget* widget, std::vector<GtkWidget*>& items) {
        // Only mapped labels whose first character is not NUL count, which skips hidden and blank
        // labels; the depth-first walk yields them in tree order.
        if (GTK_IS_LABEL(widget) && gtk_widget_get_mapped(widget) &&
            *gtk_label_get_text(GTK_LABEL(widget)))
            items.push_back(widget);
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child))
            Collect(child, items);
    }

    static std::vector<std::string> Texts(const std::vector<GtkWidget*>& items) {
        std::vector<std::string> texts;
        for (GtkWidget* item : items)
            texts.push_back(gtk_label_get_text(GTK_LABEL(item)));
        return texts;
    }

    // Right-clicks the picture and returns the menu's items.
    std::vector<GtkWidget*> RightClick(TImage* picture) {
        input->MoveTo(GTK_WIDGET(picture));
        input->Button(3);
        return MenuItems();
    }

    // Chooses an item as a hand does: the pointer enters it, moves on it and clicks.
    void Choose(GtkWidget* item) {
        input->MoveTo(item, 5, 5);
        input->MoveTo(item);
        input->Click(item);
    }
};

TEST_F(History, RightClicksOnBackAndForwardListThePagesThatWayAndGoStraightThere) {
    Visit({"/first", "/second", "/untitled", "/fourth"});
    std::vector<GtkWidget*> back = RightClick(form->imgBack);
    // The 5 completions are start, /first, /second, /untitled and /fourth, so back from /fourth
    // lists the other four, nearest first: /untitled by address and the start page by the
    // failed-load title.
    std::vector<std::string> expected = {server->Url("/untitled"), "Second_page", "First",
                                         "Problem loading page"};
    ASSERT_EQ(Texts(back), expected) << "nearest first, by title or else address";
    EXPECT_EQ(completions.size(), 5u) << "a right click does not go back";

    // Index 2 is First, three steps back; a single completion, the sixth, must follow rather than
    // one per step.
    Choose(back[2]);
    ASSERT_TRUE(WaitForCompletions(6)) << "the chosen page never completed";
    EXPECT_EQ(completions.back().address, server->Url("/first"));
    EXPECT_EQ(completions.back().caption, "Velmo? + First");
    EXPECT_TRUE(RunUntil([&] { return !form->pmHistory; }, 5)) << "the menu stays";

    std::vector<GtkWidget*> forward = RightClick(form->imgForward);
    expected = {"Second_page", server->Url("/untitled"), "Fourth"};
    ASSERT_EQ(Texts(forward), expected);
    Choose(forward[2]);
    ASSERT_TRUE(WaitForCompletions(7));
    EXPECT_EQ(completions.back().address, server->Url("/fourth"));
    EXPECT_EQ(completions.back().caption, "Velmo? + Fourth");
    // One request in all means Visit's load was the only one, so the jump to /fourth did not load
    // /second on the way.
    EXPECT_EQ(server->RequestCount("/second"), 1) << "went through the pages between";
}

TEST_F(History, ListsAtMostTenPages) {
    std::vector<std::string> paths;
    for (int i = 1; i <= 12; ++i)
        paths.push_back("/page" + std::to_string(i));
    Visit(paths);
    std::vector<std::string> expected;
    // Thirteen entries with /page12 current leave twelve behind it; the menu keeps the ten
    // nearest, /page11 down to /page2.
    for (int i = 11; i >= 2; --i)
        expected.push_back("Page " + std::to_string(i));
    EXPECT_EQ(Texts(RightClick(form->imgBack)), expected);
    input->Key("Escape");
    EXPECT_TRUE(RunUntil([&] { return !form->pmHistory; }, 5)) << "the menu stays";
    EXPECT_EQ(completions.size(), 13u);
}

TEST_F(History, NoMenuWithoutPagesThatWay) {
    Visit({"/first"});
    input->MoveTo(GTK_WIDGET(form->imgForward));
    input->Button(3);
    RunFor(1.0); // a menu, if any, would show by now
    EXPECT_EQ(form->pmHistory, nullptr);
    // Start and /first only: a right click on forward with no forward history started nothing.
    EXPECT_EQ(completions.size(), 2u);
}

TEST_F(History, ALongPressOnBackListsThePagesWithoutGoingBack) {
    Visit({"/first", "/second"});
    input->MoveTo(GTK_WIDGET(form->imgBack));
    input->Press(1);
    std::vector<GtkWidget*> items = MenuItems();
    input->Release(1);
    std::vector<std::string> expected = {"First", "Problem loading page"};
    EXPECT_EQ(Texts(items), expected);
    RunFor(1.0); // a back that the release might have caused would have begun
    // Start, /first and /second; a fourth completion would mean the press still went back.
    EXPECT_EQ(completions.size(), 3u);
    EXPECT_EQ(Address(), server->Url("/second"));
}

} // namespace
