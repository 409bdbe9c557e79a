// The built-in Polish table "Polski", Windows-1250 bytes: every slot, 0 to
// 21 the rule texts (heading, then the rule in plain words).
#include "regatta/OrqLanguage.h"

namespace
{
// The slot order matches the English table entry for entry, with the same printf-style conversions
// in slots 28, 29, 35, 66 and 67. Many literals stop right after a \x escape and resume in a new
// literal. A hex escape takes every hex digit that follows it, so a letter a–f or a digit placed
// right after it would join the escape and change the byte or overflow it. Starting a new literal
// ends the escape, and the compiler still joins the pieces into one string. Each character is one
// byte, so string lengths count bytes one per character.
const char* const s_PolishTexts[COrqLanguage::SlotCount] = {
    /*   0 */ "Przepis 10: Na przeciwnych halsach jacht na lewym halsie musi schodzi\xE6 z drogi jachtowi na "
              "prawym halsie.",
    /*   1 */
    "Przepis 11: Na tym samym halsie, gdy jachty s\xB9 zaz\xEA"
    "bione, jacht nawietrzny musi schodzi\xE6 z drogi jachtowi zawietrznemu.",
    /*   2 */
    "Przepis 12: Na tym samym halsie, bez zaz\xEA"
    "bienia, jacht czysto z ty\xB3u musi schodzi\xE6 z drogi jachtowi czysto z przodu.",
    /*   3 */
    "Przepis 13: Po przej\x9C"
    "ciu linii wiatru jacht musi schodzi\xE6 z drogi innym, dop\xF3ki nie znajdzie si\xEA na kursie "
    "bejdewind.",
    /*   4 */
    "Przepis 14: Ka\xBF"
    "dy jacht musi unika\xE6 kontaktu z innym jachtem, je\x9Cli to rozs\xB9"
    "dnie mo\xBFliwe, nawet maj\xB9"
    "c pierwsze\xF1stwo.",
    /*   5 */
    "Przepis 15: Jacht, kt\xF3ry uzyska\xB3 pierwsze\xF1stwo, musi pocz\xB9tkowo da\xE6 drugiemu miejsce na "
    "zej\x9C"
    "cie z drogi.",
    /*   6 */
    "Przepis 16.1: Jacht maj\xB9"
    "cy pierwsze\xF1stwo, zmieniaj\xB9"
    "c kurs, musi da\xE6 drugiemu jachtowi miejsce na zej\x9C"
    "cie z drogi.",
    /*   7 */
    "Przepis 16.2: Po sygnale startu jacht na prawym halsie nie mo\xBF"
    "e zmienia\xE6 kursu tak, by jacht przechodz\xB9"
    "cy za jego ruf\xB9 musia\xB3 natychmiast zmieni\xE6 kurs.",
    /*   8 */
    "Przepis 17.1: Jacht, kt\xF3ry uzyska\xB3 zaz\xEA"
    "bienie od zawietrznej z pozycji czysto z ty\xB3u, nie mo\xBF"
    "e \xBF"
    "eglowa\xE6 powy\xBF"
    "ej w\xB3"
    "a\x9C"
    "ciwego kursu.",
    /*   9 */
    "Przepis 17.2: Poza kursem na wiatr jacht w odleg\xB3o\x9C"
    "ci mniejszej ni\xBF dwie d\xB3ugo\x9C"
    "ci od jachtu zawietrznego nie mo\xBF"
    "e \xBF"
    "eglowa\xE6 poni\xBF"
    "ej w\xB3"
    "a\x9C"
    "ciwego kursu.",
    /*  10 */
    "Przepis 18.2.a: Gdy jachty s\xB9 zaz\xEA"
    "bione przy wej\x9C"
    "ciu pierwszego z nich do strefy znaku, jacht zewn\xEAtrzny musi da\xE6 wewn\xEAtrznym miejsce przy "
    "znaku.",
    /*  11 */
    "Przepis 18.2.b: Gdy jacht wchodzi do strefy czysto z przodu, jacht czysto z ty\xB3u musi schodzi\xE6 mu "
    "z drogi i da\xE6 mu miejsce przy znaku.",
    /*  12 */
    "Przepis 18.2.c: Jacht, kt\xF3ry przeszed\xB3 lini\xEA wiatru lub opu\x9C"
    "ci\xB3 stref\xEA, traci prawo do miejsca przy znaku.",
    /*  13 */
    "Przepis 18.3.a: Gdy dwa jachty na przeciwnych halsach spotykaj\xB9 si\xEA przy znaku mijanym prawa "
    "burt\xB9, a jeden z nich zmienia hals w strefie dw\xF3"
    "ch d\xB3ugo\x9C"
    "ci, przepis 18.2 przestaje je obowi\xB9zywa\xE6. Jacht, kt\xF3ry zmieni\xB3 hals, nie mo\xBF"
    "e zmusi\xE6 drugiego do \xBF"
    "eglugi powy\xBF"
    "ej bejdewindu.",
    /*  14 */
    "Przepis 18.3.b: Gdy dwa jachty na przeciwnych halsach spotykaj\xB9 si\xEA przy znaku mijanym prawa "
    "burt\xB9, a jeden z nich zmienia hals w strefie dw\xF3"
    "ch d\xB3ugo\x9C"
    "ci, przepis 18.2 przestaje je obowi\xB9zywa\xE6. Gdy drugi jacht uzyska zaz\xEA"
    "bienie od wewn\xB9trz, jacht, kt\xF3ry zmieni\xB3 hals, musi da\xE6 mu miejsce przy znaku.",
    /*  15 */
    "Przepis 18.4: Wewn\xEAtrzny jacht z pierwsze\xF1stwem, kt\xF3ry musi zrobi\xE6 zwrot przez ruf\xEA przy "
    "znaku, nie mo\xBF"
    "e oddala\xE6 si\xEA od znaku bardziej ni\xBF to konieczne.",
    /*  16 */ "Przepis 19:",
    /*  17 */
    "Przepis 20: Jacht zbli\xBF"
    "aj\xB9"
    "cy si\xEA do przeszkody w bejdewindzie mo\xBF"
    "e wo\xB3"
    "a\xE6 o miejsce na zwrot; wo\xB3"
    "any jacht musi zrobi\xE6 zwrot albo da\xE6 miejsce.",
    /*  18 */
    "Przepis 44.1: Jacht, kt\xF3ry m\xF3g\xB3 naruszy\xE6 przepis cz\xEA\x9C"
    "ci 2, mo\xBF"
    "e natychmiast wykona\xE6 kar\xEA, odp\xB3ywaj\xB9"
    "c od innych i wykonuj\xB9"
    "c pe\xB3ne obroty.",
    /*  19 */
    "Przepis 31.1: Podczas wy\x9C"
    "cigu jacht nie mo\xBF"
    "e dotkn\xB9\xE6 znaku startowego przed startem, znaku swojego odcinka ani znaku mety po uko\xF1"
    "czeniu.",
    /*  20 */
    "Przepis 29.1: Gdy w chwili sygna\xB3u startu jacht jest po stronie kursu linii startu, komisja daje "
    "indywidualne odwo\xB3"
    "anie i jacht musi wr\xF3"
    "ci\xE6.",
    /*  21 */
    "Przepis 30.1: Gdy wywieszono flag\xEA I, a jacht jest po stronie kursu w ostatniej minucie przed "
    "startem, musi wr\xF3"
    "ci\xE6 wok\xF3\xB3 ko\xF1"
    "ca linii.",
    /*  22 */ "Flaga I: obowi\xB9zuje przepis 30.1 ",
    /*  23 */ "Flaga P: sygna\xB3 przygotowania ",
    /*  24 */
    "Flaga X: indywidualne odwo\xB3"
    "anie ",
    /*  25 */ "Flaga klasy ",
    /*  26 */ "Wykonaj obr\xF3t karny ",
    /*  27 */ "Masz jeszcze minut\xEA na wykonanie obrotu karnego ",
    /*  28 */ "Masz jeszcze %d sekund na wykonanie obrotu karnego ",
    /*  29 */ "Gracz %s dop\xB3yn\xB9\xB3 ",
    /*  30 */
    "Indywidualne odwo\xB3"
    "anie: przed startem musisz ca\xB3kowicie wr\xF3"
    "ci\xE6 za lini\xEA startu ",
    /*  31 */
    "Indywidualne odwo\xB3"
    "anie: przed startem musisz wr\xF3"
    "ci\xE6 za lini\xEA startu wok\xF3\xB3 jednego z jej ko\xF1"
    "c\xF3w. ",
    /*  32 */
    "Przepis C7.2.e: usuni\xEAto po jednej karze ka\xBF"
    "demu jachtowi ",
    /*  33 */ "Kara 360 - przepis ",
    /*  34 */ "Kolizja ",
    /*  35 */ "Gracz %s ma kar\xEA ",
    /*  36 */ "K\xB9t wiatru rzeczywistego ",
    /*  37 */ "K\xB9t wiatru pozornego ",
    /*  38 */
    "Kierunek pr\xB9"
    "du ",
    /*  39 */
    "Pr\xEA"
    "dko\x9C\xE6 wiatru pozornego ",
    /*  40 */ "K\xB9t wiatru pozornego ",
    /*  41 */
    "Pr\xEA"
    "dko\x9C\xE6 pr\xB9"
    "du ",
    /*  42 */
    "Kierunek pr\xB9"
    "du ",
    /*  43 */ "Przybli\xBF ",
    /*  44 */ "Oddal ",
    /*  45 */ "Poka\xBF / ukryj jachty ",
    /*  46 */ "Poka\xBF / ukryj boje ",
    /*  47 */ "Poka\xBF / ukryj laylines ",
    /*  48 */ "Stoper start ",
    /*  49 */ "Stoper zeruj ",
    /*  50 */ "Stoper ",
    /*  51 */
    "Czas wy\x9C"
    "cigu ",
    /*  52 */ "Przechy\xB3 ",
    /*  53 */ "Kurs ",
    /*  54 */
    "Pr\xEA"
    "dko\x9C\xE6 jachtu ",
    /*  55 */ "VMG ",
    /*  56 */
    "Pr\xEA"
    "dko\x9C\xE6 docelowa ",
    /*  57 */
    "Pr\xEA"
    "dko\x9C\xE6 wiatru rzeczywistego ",
    /*  58 */ "K\xB9t wiatru rzeczywistego ",
    /*  59 */ "Spinaker ",
    /*  60 */ "Genua/Solent ",
    /*  61 */ "Code 0/Genaker ",
    /*  62 */ "Fok ",
    /*  63 */
    " (Aktualny \xBF"
    "agiel) ",
    /*  64 */ "Postaw ",
    /*  65 */
    "\xAF"
    "agiel niedost\xEApny na tym jachcie ",
    /*  66 */
    "Gracz %s opu\x9C"
    "ci\xB3 regaty ",
    /*  67 */
    "Gracz %s do\xB3\xB9"
    "czy\xB3 do regat ",
    /*  68 */
    "Serwer roz\xB3\xB9"
    "czony. Brak dost\xEApnego serwera ",
    /*  69 */
    "Serwer roz\xB3\xB9"
    "czony. Pr\xF3"
    "ba po\xB3\xB9"
    "czenia z nowym serwerem... ",
    /*  70 */
    "Serwer roz\xB3\xB9"
    "czony. Teraz ty jeste\x9C serwerem ",
    /*  71 */ "Znaleziono serwer ",
    /*  72 */ "Zaktualizuj gr\xEA: twoja wersja nie zgadza si\xEA z wersj\xB9 serwera. ",
    /*  73 */
    "Ten serwer nie zosta\xB3 zaktualizowany do bie\xBF\xB9"
    "cej wersji. ",
    /*  74 */ "UWAGA: Wyostrzenie! ",
    /*  75 */
    "Automatyczna obs\xB3uga \xBF"
    "agli ",
    /*  76 */
    "R\xEA"
    "czna obs\xB3uga \xBF"
    "agli ",
    /*  77 */
    "\xAF"
    "agle luzowane ",
    /*  78 */
    "\xAF"
    "agle wybierane ",
    /*  79 */ "Czat aktywny ",
    /*  80 */ "ACC",
    /*  81 */ "Open 60",
    /*  82 */ "Melges 24",
    /*  83 */ "Offshore",
    /*  84 */ "Match Race",
    /*  85 */
    "Wy\x9C"
    "cig flotowy",
    /*  86 */ "Kr\xF3tki",
    /*  87 */ "\x8Credni",
    /*  88 */ "D\xB3ugi",
    /*  89 */ "Bardzo d\xB3ugi",
    /*  90 */ "1 min",
    /*  91 */ "3 min",
    /*  92 */ "5 min",
    /*  93 */
    "\xA3"
    "atwy",
    /*  94 */ "\x8Credni",
    /*  95 */ "Ekspert",
    /*  96 */ "Zawodowiec",
    /*  97 */ "Losowo",
    /*  98 */ "S\xB3onecznie",
    /*  99 */ "Burza",
    /* 100 */ "Deszcz",
    /* 101 */ "Pochmurno",
    /* 102 */
    "Si\xB3"
    "a 3",
    /* 103 */
    "Si\xB3"
    "a 4",
    /* 104 */
    "Si\xB3"
    "a 5",
    /* 105 */
    "Si\xB3"
    "a 6",
    /* 106 */
    "Si\xB3"
    "a 7",
    /* 107 */ "Niska",
    /* 108 */ "\x8Crednia",
    /* 109 */ "Wysoka",
    /* 110 */ "Bardzo wysoka",
    /* 111 */ "Szalona",
    /* 112 */ "Brak",
    /* 113 */ "M\xF3j jacht",
    /* 114 */ "Wszystkie jachty",
    /* 115 */ "Nie",
    /* 116 */ "Tak",
    /* 117 */ "pl",
    /* 118 */
    "Po\xB3\xB9"
    "czono",
    /* 119 */
    "\xA3\xB9"
    "czenie z",
    /* 120 */
    "\xA3\xB9"
    "czenie...",
    /* 121 */ "Ju\xBF czekam na odpowied\x9F od",
    /* 122 */ "Odpytywanie serwer\xF3w...",
    /* 123 */ "Nie ustawiono serwera g\xB3\xF3wnego",
    /* 124 */ "Serwer g\xB3\xF3wny nie odpowiada",
    /* 125 */ "Nie znaleziono gry",
    /* 126 */ "Wycofany",
    /* 127 */ "Sie\xE6 wy\xB3\xB9"
              "czona: najpierw zaznacz \"Siec\"",
    /* 128 */ "Wy\x9C"
              "cig ruszy\xB3 bez ciebie: nie by\xB3"
              "e\x9C gotowy",
    /* 129 */ "Utracono po\xB3\xB9"
              "czenie z gospodarzem",
};
} // namespace

// Works like OrqFillEnglish: it stores pointers to static literals, so the record may keep them
// for the program's life. Because every slot is set, CheckComplete reports nothing for this table.
// Both fill functions write every slot, so calling one after the other on the same record leaves
// only the second table's texts.
void OrqFillPolish(COrqLanguage& language)
{
    // Each SetString overwrites the slot's previous pointer and sets its flag again, so a repeated
    // fill is harmless. The index never reaches SlotCount, so no call is ignored.
    for (u32 slot = 0; slot < COrqLanguage::SlotCount; ++slot)
        language.SetString(slot, s_PolishTexts[slot]);
}
