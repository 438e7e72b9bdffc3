/*
 * Holds the built-in reminder catalogue and turns a catalogue into a ReminderTable. Each entry
 * gives a key, a default interval in seconds, a default enabled flag and several message variants.
 * Each variant has Dutch, English and Spanish pairs of strings. builtin_reminder_table builds a
 * fresh table from the shared catalogue on each call, so callers can change the table without
 * touching the catalogue.
 */
#include "core/catalogue.h"

namespace wempo {

const std::vector<CatalogueEntry>& builtin_catalogue() {
    // A function-local static, built on the first call and kept for the program's life. The first
    // five entries start enabled and the last six disabled. Intervals run from 1200 to 7200
    // seconds. The first three entries have four variants each and the rest have three.
    static const std::vector<CatalogueEntry> catalogue = {
        {"water",
         1800,
         true,
         {
             MessageVariant{.dutch = {"Even een slok water?", "Pak je glas en drink wat."},
                            .english = {"Time for some water?", "Grab your glass and take a sip."},
                            .spanish = {"¿Un trago de agua?", "Coge tu vaso y bebe un poco."}},
             MessageVariant{.dutch = {"Hydratatie-check.", "Neem een paar flinke slokken."},
                            .english = {"Hydration check.", "Take a few good sips."},
                            .spanish = {"Control de hidratación.", "Da unos buenos tragos."}},
             MessageVariant{.dutch = {"Slok water?", "Vul je glas eerst nog eens bij."},
                            .english = {"Water break?", "Refill your glass first."},
                            .spanish = {"¿Agua?", "Rellena primero tu vaso."}},
             MessageVariant{.dutch = {"Waterpauze.", "Drink een glas water leeg."},
                            .english = {"Water break.", "Finish a glass of water."},
                            .spanish = {"Pausa de agua.", "Bébete un vaso de agua."}},
         }},
        {"ogen",
         1200,
         true,
         {
             MessageVariant{.dutch = {"Kijk 20 seconden weg.", "Focus op iets ver weg."},
                            .english = {"Look away for 20 seconds.", "Focus on something far away."},
                            .spanish = {"Aparta la vista 20 segundos.", "Enfoca algo lejano."}},
             MessageVariant{.dutch = {"Even wegkijken.", "Kijk 20 seconden naar buiten."},
                            .english = {"Look away a moment.", "Gaze outside for 20 seconds."},
                            .spanish = {"Mira a otro lado.", "Mira por la ventana 20 segundos."}},
             MessageVariant{.dutch = {"Ogen-pauze.", "Richt je blik op iets op afstand."},
                            .english = {"Eye break.", "Set your gaze on something distant."},
                            .spanish = {"Pausa para los ojos.", "Fija la vista en algo lejano."}},
             MessageVariant{.dutch = {"20-20-20 tijd.", "Kijk 20 tellen naar iets 6 meter verderop."},
                            .english = {"20-20-20 time.", "Look at something 6 m away for 20 seconds."},
                            .spanish = {"Momento 20-20-20.", "Mira algo a 6 m durante 20 segundos."}},
         }},
        {"houding",
         2700,
         true,
         {
             MessageVariant{.dutch = {"Schouders los, rug recht.", "Trek je schouders naar achteren."},
                            .english = {"Shoulders loose, back straight.", "Pull your shoulders back."},
                            .spanish = {"Hombros sueltos, espalda recta.", "Lleva los hombros atrás."}},
             MessageVariant{.dutch = {"Houdingscheck.", "Zet je voeten plat op de grond."},
                            .english = {"Posture check.", "Place your feet flat on the floor."},
                            .spanish = {"Control de postura.", "Apoya bien los pies en el suelo."}},
             MessageVariant{.dutch = {"Even checken.", "Duw je kruin naar het plafond."},
                            .english = {"Quick check.", "Reach the crown of your head upward."},
                            .spanish = {"Un momento.", "Estira la coronilla hacia el techo."}},
             MessageVariant{.dutch = {"Rug recht.", "Recht je rug en ontspan je schouders."},
                            .english = {"Sit up straight.", "Straighten your back and relax your shoulders."},
                            .spanish = {"Espalda recta.", "Endereza la espalda y relaja los hombros."}},
         }},
        {"lopen",
         3600,
         true,
         {
             MessageVariant{.dutch = {"Even lopen.", "Loop even een rondje."},
                            .english = {"Time to move.", "Take a short walk."},
                            .spanish = {"Hora de moverse.", "Date una vuelta corta."}},
             MessageVariant{.dutch = {"Sta even op.", "Wandel naar de keuken en terug."},
                            .english = {"Stand up.", "Walk to the kitchen and back."},
                            .spanish = {"Levántate.", "Camina a la cocina y vuelve."}},
             MessageVariant{.dutch = {"Beweegmoment.", "Sta op en beweeg een minuutje."},
                            .english = {"Move a little.", "Stand up and move for a minute."},
                            .spanish = {"Muévete un poco.", "Levántate y muévete un minuto."}},
         }},
        {"adem",
         3600,
         true,
         {
             MessageVariant{.dutch = {"Adem even bewust.", "Adem rustig in en uit."},
                            .english = {"Breathe consciously.", "Breathe in and out calmly."},
                            .spanish = {"Respira con calma.", "Inhala y exhala despacio."}},
             MessageVariant{.dutch = {"Even ademen.", "Neem drie diepe ademhalingen."},
                            .english = {"Take a breath.", "Take three deep breaths."},
                            .spanish = {"Respira.", "Haz tres respiraciones profundas."}},
             MessageVariant{.dutch = {"Diep inademen.", "Adem vier tellen in, zes tellen uit."},
                            .english = {"Breathe deep.", "Inhale for four counts, exhale for six."},
                            .spanish = {"Respira hondo.", "Inhala en cuatro, exhala en seis."}},
         }},
        {"knipperen",
         1200,
         false,
         {
             MessageVariant{.dutch = {"Knipper eens bewust.", "Knipper tien keer langzaam."},
                            .english = {"Blink on purpose.", "Blink slowly ten times."},
                            .spanish = {"Parpadea a propósito.", "Parpadea despacio diez veces."}},
             MessageVariant{.dutch = {"Blink check.", "Sluit je ogen even helemaal."},
                            .english = {"Blink check.", "Close your eyes fully for a moment."},
                            .spanish = {"Control de parpadeo.", "Cierra los ojos del todo un momento."}},
             MessageVariant{.dutch = {"Even knipperen.", "Knipper een paar keer rustig."},
                            .english = {"Blink a bit.", "Blink a few times, calmly."},
                            .spanish = {"Parpadea.", "Parpadea unas cuantas veces con calma."}},
         }},
        {"polsen",
         2700,
         false,
         {
             MessageVariant{.dutch = {"Draai je polsen even rond.", "Maak rustige cirkels met je polsen."},
                            .english = {"Circle your wrists.", "Make slow circles with your wrists."},
                            .spanish = {"Gira las muñecas.", "Haz círculos suaves con las muñecas."}},
             MessageVariant{.dutch = {"Polsen stretchen.", "Strek en buig je handen even."},
                            .english = {"Stretch your wrists.", "Stretch and flex your hands."},
                            .spanish = {"Estira las muñecas.", "Estira y flexiona las manos."}},
             MessageVariant{.dutch = {"Pols-pauze.", "Draai je polsen een paar keer rond."},
                            .english = {"Wrist break.", "Rotate your wrists a few times."},
                            .spanish = {"Pausa de muñecas.", "Gira las muñecas unas cuantas veces."}},
         }},
        {"nek",
         2700,
         false,
         {
             MessageVariant{.dutch = {"Nek even stretchen.", "Draai je hoofd rustig links en rechts."},
                            .english = {"Stretch your neck.", "Slowly turn your head left and right."},
                            .spanish = {"Estira el cuello.", "Gira la cabeza despacio a los lados."}},
             MessageVariant{.dutch = {"Nek-momentje.", "Laat je kin zachtjes naar je borst zakken."},
                            .english = {"Neck moment.", "Gently lower your chin to your chest."},
                            .spanish = {"Momento de cuello.", "Baja la barbilla al pecho con suavidad."}},
             MessageVariant{.dutch = {"Nekpauze.", "Beweeg je hoofd langzaam van links naar rechts."},
                            .english = {"Neck break.", "Move your head slowly from side to side."},
                            .spanish = {"Pausa de cuello.", "Mueve la cabeza despacio de lado a lado."}},
         }},
        {"kaak",
         3600,
         false,
         {
             MessageVariant{.dutch = {"Ontspan je kaak.", "Laat je tanden los van elkaar."},
                            .english = {"Relax your jaw.", "Let your teeth come apart."},
                            .spanish = {"Relaja la mandíbula.", "Separa los dientes."}},
             MessageVariant{.dutch = {"Kaak los.", "Ontspan je kaak en adem rustig."},
                            .english = {"Loosen your jaw.", "Relax your jaw and breathe calmly."},
                            .spanish = {"Afloja la mandíbula.", "Relaja la mandíbula y respira."}},
             MessageVariant{.dutch = {"Kaak-check.", "Masseer even je kaakspieren."},
                            .english = {"Jaw check.", "Gently massage your jaw muscles."},
                            .spanish = {"Control de mandíbula.", "Masajea los músculos de la mandíbula."}},
         }},
        {"snacken",
         7200,
         false,
         {
             MessageVariant{.dutch = {"Tijd voor iets gezonds.", "Pak een stuk fruit of wat noten."},
                            .english = {"Time for something healthy.", "Grab some fruit or nuts."},
                            .spanish = {"Hora de algo sano.", "Coge fruta o unos frutos secos."}},
             MessageVariant{.dutch = {"Snack-moment.", "Neem een gezond tussendoortje."},
                            .english = {"Snack time.", "Have a healthy snack."},
                            .spanish = {"Momento de picar.", "Toma un snack saludable."}},
             MessageVariant{.dutch = {"Gezond tussendoortje?", "Kies iets gezonds om te eten."},
                            .english = {"Healthy snack?", "Pick something healthy to eat."},
                            .spanish = {"¿Un tentempié sano?", "Elige algo sano para comer."}},
         }},
        {"helderheid",
         3600,
         false,
         {
             MessageVariant{
                 .dutch = {"Check je schermhelderheid.", "Stem je scherm af op het licht om je heen."},
                 .english = {"Check your brightness.", "Match your screen to the light around you."},
                 .spanish = {"Revisa el brillo.", "Ajusta la pantalla a la luz del entorno."}},
             MessageVariant{.dutch = {"Helderheid ok?", "Pas je helderheid aan het omgevingslicht aan."},
                            .english = {"Brightness OK?", "Adjust brightness to the ambient light."},
                            .spanish = {"¿Brillo bien?", "Ajusta el brillo a la luz ambiental."}},
             MessageVariant{.dutch = {"Scherm-check.", "Zet je helderheid op een prettig niveau."},
                            .english = {"Screen check.", "Set your brightness to a comfortable level."},
                            .spanish = {"Control de pantalla.", "Pon el brillo en un nivel cómodo."}},
         }},
    };
    // Returns a reference to the static, so every caller shares the same vector.
    return catalogue;
}

ReminderTable reminder_table_from(const std::vector<CatalogueEntry>& catalogue) {
    // Fields not set below keep Reminder's defaults.
    ReminderTable table;
    for (const auto& entry : catalogue) {
        Reminder r;
        // Copies the variants, so the table owns its messages and the catalogue stays unchanged.
        r.messages = entry.variants;
        r.interval_secs = entry.interval_secs;
        r.enabled = entry.enabled;
        // A repeated key would overwrite the earlier entry, since assigning through operator[]
        // replaces the value.
        table[entry.key] = std::move(r);
    }
    return table;
}

// Builds a new table on every call.
ReminderTable builtin_reminder_table() { return reminder_table_from(builtin_catalogue()); }

}  // namespace wempo
