// Where links go, as a table of URLs and decisions, and the playground hand-over's program text.
#include "shell/navigation.h"

#include <gtest/gtest.h>

namespace {

using navigation::Weg;
using A = Weg::Art;

// Turns the decision into text, so that a failed comparison prints a word.
const char* name(A a) {
  switch (a) {
    case A::erlauben: return "erlauben";
    case A::abbrechen: return "abbrechen";
    case A::draussen: return "draussen";
    case A::sichern: return "sichern";
    case A::profi: return "profi";
    case A::laden: return "laden";
  }
  return "?";
}

TEST(Navigation, LinksOfTheMainView) {
  // adresse is compared in every row; empty text means that the decision carries no address.
  struct Fall {
    const char* uri;
    bool herunterladen;
    A art;
    const char* adresse;
  };
  // The escaped row %70rojekt reaches the site page because the path is compared after decoding.
  // projekt/unten and projekte show that a page must match whole, not by prefix. Both profi
  // spellings yield the same decision, since one trailing slash is dropped.
  const Fall faelle[] = {
      {"https://example.org/x?y=1#z", false, A::draussen, "https://example.org/x?y=1#z"},
      {"http://example.org/", false, A::draussen, "http://example.org/"},
      {"mailto:kontakt@phasenhof.example", false, A::draussen, "mailto:kontakt@phasenhof.example"},
      // The comparison is exact: other spellings and schemes stay in the view.
      {"HTTPS://example.org/", false, A::erlauben, ""},
      {"data:text/html,<p>x</p>", false, A::erlauben, ""},
      {"blob:phasenhof://app/1234", false, A::erlauben, ""},
      {"about:blank", false, A::erlauben, ""},
      {"ftp://example.org/", false, A::erlauben, ""},
      {"keinschema", false, A::erlauben, ""},
      // A download of someone else's file is the web view's own.
      {"https://example.org/a.zip", true, A::draussen, "https://example.org/a.zip"},
      {"phasenhof://app/stil.css", true, A::sichern, "phasenhof://app/stil.css"},
      {"phasenhof://app/profi", true, A::sichern, "phasenhof://app/profi"},
      {"phasenhof://app/", false, A::erlauben, ""},
      {"phasenhof://app/spielwiese", false, A::erlauben, ""},
      // Site pages: trailing slash dropped, query dropped, fragment kept.
      {"phasenhof://app/projekt/?a=1#f", false, A::draussen, "https://phasenhof.example/projekt#f"},
      {"phasenhof://app/projekt", false, A::draussen, "https://phasenhof.example/projekt"},
      {"phasenhof://app/en/about#x", false, A::draussen, "https://phasenhof.example/en/about#x"},
      {"phasenhof://app/vergleichsrechnung?q", false, A::draussen, "https://phasenhof.example/vergleichsrechnung"},
      {"phasenhof://app/en/classical-baseline/", false, A::draussen,
       "https://phasenhof.example/en/classical-baseline"},
      {"phasenhof://app/%70rojekt", false, A::draussen, "https://phasenhof.example/projekt"},
      {"phasenhof://app/projekt/unten", false, A::erlauben, ""},
      {"phasenhof://app/projekte", false, A::erlauben, ""},
      // Lab start pages get their slash; the query goes, the fragment stays.
      {"phasenhof://app/zuzazid/messplatz/labor?a=1#f", false, A::laden,
       "phasenhof://app/zuzazid/messplatz/labor/#f"},
      {"phasenhof://app/zuzazid/werkbank/labor", false, A::laden, "phasenhof://app/zuzazid/werkbank/labor/"},
      {"phasenhof://app/zuzazid/messplatz/labor/", false, A::erlauben, ""},
      {"phasenhof://app/zuzazid/messplatz/labor/?a=1", false, A::erlauben, ""},
      {"phasenhof://app/zuzazid/messplatz/labor/seite.html", false, A::erlauben, ""},
      {"phasenhof://app/profi", false, A::profi, ""},
      {"phasenhof://app/profi/", false, A::profi, ""},
      {"phasenhof://app/profil", false, A::erlauben, ""},
  };
  for (const auto& f : faelle) {
    Weg w = navigation::handlung(f.uri, f.herunterladen);
    // name returns string literals, so the contents are compared here, not the pointers.
    EXPECT_STREQ(name(w.art), name(f.art)) << f.uri;
    EXPECT_EQ(w.adresse, f.adresse) << f.uri;
  }
}

TEST(Navigation, PlaygroundHandOver) {
  // The dot separates the steps and the dash the two qubits of CX, so H0.CX0-1 arrives as H 0 and
  // CX 0 1, one step per line below the header.
  Weg w = navigation::handlung("phasenhof://app/profi?qubits=2&programm=H0.CX0-1", false);
  ASSERT_EQ(w.art, A::profi);
  // Stops the test here if either is missing, because the lines below dereference both.
  ASSERT_TRUE(w.programm && w.titel);
  EXPECT_EQ(*w.programm, "# Aus der Spielwiese\nQUBITS 2\nH 0\nCX 0 1\n");
  EXPECT_EQ(*w.titel, "Spielwiese, 2 Qubits");
  // The first item of a name counts; escapes are read.
  auto p = navigation::spielwiese("phasenhof://app/profi?programm=H0&qubits=%2B3&qubits=x&programm=X1#f");
  ASSERT_TRUE(p);
  // %2B3 decodes to +3, and dezimal drops the plus. The later qubits=x and programm=X1 are passed
  // over, because erster returns the first match, and the fragment is cut off before the query is
  // read.
  EXPECT_EQ(p->first, "# Aus der Spielwiese\nQUBITS 3\nH 0\n");
  EXPECT_EQ(p->second, "Spielwiese, 3 Qubits");

  // Whatever is missing or refused opens the Pro window as it is.
  for (const char* uri : {"phasenhof://app/profi", "phasenhof://app/profi?", "phasenhof://app/profi?qubits=2",
                          "phasenhof://app/profi?programm=H0", "phasenhof://app/profi?qubits&programm=H0",
                          "phasenhof://app/profi?qubits=zwei&programm=H0", "phasenhof://app/profi?qubits=2.0&programm=H0",
                          "phasenhof://app/profi?qubits=2&programm", "phasenhof://app/profi?qubits=2&programm=",
                          "phasenhof://app/profi?qubits=2&programm=Q9", "phasenhof://app/profi?qubits=61&programm=H0",
                          "phasenhof://app/profi?qubits=0&programm=H0", "phasenhof://app/profi?qubits=-2&programm=H0",
                          "phasenhof://app/profi?qubits=99999999999999999999&programm=H0",
                          "phasenhof://app/profi?qubits=2&programm=H0.CX0-5"}) {
    // The failures come from different depths: a missing item or value ends in spielwiese itself,
    // zwei, 2.0 and the twenty-digit number fail in dezimal, and 61, 0, -2, Q9 and the qubit out
    // of range are refused by Versuche. handlung treats them alike.
    Weg x = navigation::handlung(uri, false);
    EXPECT_EQ(x.art, A::profi) << uri;
    // Both fields stay unset together, since handlung fills them only from one complete result.
    EXPECT_FALSE(x.programm) << uri;
    EXPECT_FALSE(x.titel) << uri;
  }
}

TEST(Navigation, NewWindowsNeverMakeAView) {
  // An empty address is tested first; it has no scheme and would otherwise go outside.
  EXPECT_EQ(navigation::neuesFenster("").art, A::abbrechen);
  Weg eigen = navigation::neuesFenster("phasenhof://app/versuche#a");
  EXPECT_EQ(eigen.art, A::laden);
  EXPECT_EQ(eigen.adresse, "phasenhof://app/versuche#a");
  // data, about and ftp stay in the view under handlung but are sent outside here, address
  // unchanged.
  for (const char* uri : {"https://example.org/", "data:text/plain,x", "about:blank", "ftp://x/"}) {
    Weg w = navigation::neuesFenster(uri);
    EXPECT_EQ(w.art, A::draussen) << uri;
    EXPECT_EQ(w.adresse, uri);
  }
}

TEST(Navigation, Responses) {
  using R = navigation::Antwort;
  struct Fall {
    const char* uri;
    const char* inhalt;
    bool darstellbar;
    R antwort;
  };
  // A lower-case attachment is not shown even with a displayable type, nor is an undisplayable
  // type without a disposition. The scheme then decides who saves: our own resources go to
  // sichern, others to herunterladen. The capitalised Attachment misses the exact prefix and is
  // shown.
  const Fall faelle[] = {
      {"phasenhof://app/", "", true, R::erlauben},
      {"phasenhof://app/x.stl", "attachment; filename=\"kappe.stl\"", true, R::sichern},
      {"phasenhof://app/x.bin", "", false, R::sichern},
      {"phasenhof://app/x", "inline", true, R::erlauben},
      {"phasenhof://app/x", "Attachment", true, R::erlauben},
      {"https://example.org/a.zip", "attachment", true, R::herunterladen},
      {"https://example.org/a.zip", "", false, R::herunterladen},
      {"data:application/octet-stream,x", "", false, R::herunterladen},
  };
  for (const auto& f : faelle) EXPECT_EQ(navigation::antwort(f.uri, f.inhalt, f.darstellbar), f.antwort) << f.uri;
}

}  // namespace
