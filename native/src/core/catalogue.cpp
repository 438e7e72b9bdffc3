#include "core/catalogue.h"

namespace wempo {

const std::vector<CatalogueEntry>& builtin_catalogue() {
    // Texts per variant: Dutch title, Dutch subtitle, English title, English
    // subtitle, Spanish title, Spanish subtitle.
    static const std::vector<CatalogueEntry> catalogue = {
        {"water",
         1800,
         true,
         {
             MessageVariant{"Even een slok water?", "Pak je glas en drink wat.", "Time for some water?",
                            "Grab your glass and take a sip.", "¿Un trago de agua?",
                            "Coge tu vaso y bebe un poco."},
             MessageVariant{"Hydratatie-check.", "Neem een paar flinke slokken.", "Hydration check.",
                            "Take a few good sips.", "Control de hidratación.", "Da unos buenos tragos."},
             MessageVariant{"Slok water?", "Vul je glas eerst nog eens bij.", "Water break?",
                            "Refill your glass first.", "¿Agua?", "Rellena primero tu vaso."},
             MessageVariant{"Waterpauze.", "Drink een glas water leeg.", "Water break.",
                            "Finish a glass of water.", "Pausa de agua.", "Bébete un vaso de agua."},
         }},
        {"ogen",
         1200,
         true,
         {
             MessageVariant{"Kijk 20 seconden weg.", "Focus op iets ver weg.", "Look away for 20 seconds.",
                            "Focus on something far away.", "Aparta la vista 20 segundos.",
                            "Enfoca algo lejano."},
             MessageVariant{"Even wegkijken.", "Kijk 20 seconden naar buiten.", "Look away a moment.",
                            "Gaze outside for 20 seconds.", "Mira a otro lado.",
                            "Mira por la ventana 20 segundos."},
             MessageVariant{"Ogen-pauze.", "Richt je blik op iets op afstand.", "Eye break.",
                            "Set your gaze on something distant.", "Pausa para los ojos.",
                            "Fija la vista en algo lejano."},
             MessageVariant{"20-20-20 tijd.", "Kijk 20 tellen naar iets 6 meter verderop.", "20-20-20 time.",
                            "Look at something 6 m away for 20 seconds.", "Momento 20-20-20.",
                            "Mira algo a 6 m durante 20 segundos."},
         }},
        {"houding",
         2700,
         true,
         {
             MessageVariant{"Schouders los, rug recht.", "Trek je schouders naar achteren.",
                            "Shoulders loose, back straight.", "Pull your shoulders back.",
                            "Hombros sueltos, espalda recta.", "Lleva los hombros atrás."},
             MessageVariant{"Houdingscheck.", "Zet je voeten plat op de grond.", "Posture check.",
                            "Place your feet flat on the floor.", "Control de postura.",
                            "Apoya bien los pies en el suelo."},
             MessageVariant{"Even checken.", "Duw je kruin naar het plafond.", "Quick check.",
                            "Reach the crown of your head upward.", "Un momento.",
                            "Estira la coronilla hacia el techo."},
             MessageVariant{"Rug recht.", "Recht je rug en ontspan je schouders.", "Sit up straight.",
                            "Straighten your back and relax your shoulders.", "Espalda recta.",
                            "Endereza la espalda y relaja los hombros."},
         }},
        {"lopen",
         3600,
         true,
         {
             MessageVariant{"Even lopen.", "Loop even een rondje.", "Time to move.", "Take a short walk.",
                            "Hora de moverse.", "Date una vuelta corta."},
             MessageVariant{"Sta even op.", "Wandel naar de keuken en terug.", "Stand up.",
                            "Walk to the kitchen and back.", "Levántate.", "Camina a la cocina y vuelve."},
             MessageVariant{"Beweegmoment.", "Sta op en beweeg een minuutje.", "Move a little.",
                            "Stand up and move for a minute.", "Muévete un poco.",
                            "Levántate y muévete un minuto."},
         }},
        {"adem",
         3600,
         true,
         {
             MessageVariant{"Adem even bewust.", "Adem rustig in en uit.", "Breathe consciously.",
                            "Breathe in and out calmly.", "Respira con calma.", "Inhala y exhala despacio."},
             MessageVariant{"Even ademen.", "Neem drie diepe ademhalingen.", "Take a breath.",
                            "Take three deep breaths.", "Respira.", "Haz tres respiraciones profundas."},
             MessageVariant{"Diep inademen.", "Adem vier tellen in, zes tellen uit.", "Breathe deep.",
                            "Inhale for four counts, exhale for six.", "Respira hondo.",
                            "Inhala en cuatro, exhala en seis."},
         }},
        {"knipperen",
         1200,
         false,
         {
             MessageVariant{"Knipper eens bewust.", "Knipper tien keer langzaam.", "Blink on purpose.",
                            "Blink slowly ten times.", "Parpadea a propósito.",
                            "Parpadea despacio diez veces."},
             MessageVariant{"Blink check.", "Sluit je ogen even helemaal.", "Blink check.",
                            "Close your eyes fully for a moment.", "Control de parpadeo.",
                            "Cierra los ojos del todo un momento."},
             MessageVariant{"Even knipperen.", "Knipper een paar keer rustig.", "Blink a bit.",
                            "Blink a few times, calmly.", "Parpadea.",
                            "Parpadea unas cuantas veces con calma."},
         }},
        {"polsen",
         2700,
         false,
         {
             MessageVariant{"Draai je polsen even rond.", "Maak rustige cirkels met je polsen.",
                            "Circle your wrists.", "Make slow circles with your wrists.", "Gira las muñecas.",
                            "Haz círculos suaves con las muñecas."},
             MessageVariant{"Polsen stretchen.", "Strek en buig je handen even.", "Stretch your wrists.",
                            "Stretch and flex your hands.", "Estira las muñecas.",
                            "Estira y flexiona las manos."},
             MessageVariant{"Pols-pauze.", "Draai je polsen een paar keer rond.", "Wrist break.",
                            "Rotate your wrists a few times.", "Pausa de muñecas.",
                            "Gira las muñecas unas cuantas veces."},
         }},
        {"nek",
         2700,
         false,
         {
             MessageVariant{"Nek even stretchen.", "Draai je hoofd rustig links en rechts.",
                            "Stretch your neck.", "Slowly turn your head left and right.",
                            "Estira el cuello.", "Gira la cabeza despacio a los lados."},
             MessageVariant{"Nek-momentje.", "Laat je kin zachtjes naar je borst zakken.", "Neck moment.",
                            "Gently lower your chin to your chest.", "Momento de cuello.",
                            "Baja la barbilla al pecho con suavidad."},
             MessageVariant{"Nekpauze.", "Beweeg je hoofd langzaam van links naar rechts.", "Neck break.",
                            "Move your head slowly from side to side.", "Pausa de cuello.",
                            "Mueve la cabeza despacio de lado a lado."},
         }},
        {"kaak",
         3600,
         false,
         {
             MessageVariant{"Ontspan je kaak.", "Laat je tanden los van elkaar.", "Relax your jaw.",
                            "Let your teeth come apart.", "Relaja la mandíbula.", "Separa los dientes."},
             MessageVariant{"Kaak los.", "Ontspan je kaak en adem rustig.", "Loosen your jaw.",
                            "Relax your jaw and breathe calmly.", "Afloja la mandíbula.",
                            "Relaja la mandíbula y respira."},
             MessageVariant{"Kaak-check.", "Masseer even je kaakspieren.", "Jaw check.",
                            "Gently massage your jaw muscles.", "Control de mandíbula.",
                            "Masajea los músculos de la mandíbula."},
         }},
        {"snacken",
         7200,
         false,
         {
             MessageVariant{"Tijd voor iets gezonds.", "Pak een stuk fruit of wat noten.",
                            "Time for something healthy.", "Grab some fruit or nuts.", "Hora de algo sano.",
                            "Coge fruta o unos frutos secos."},
             MessageVariant{"Snack-moment.", "Neem een gezond tussendoortje.", "Snack time.",
                            "Have a healthy snack.", "Momento de picar.", "Toma un snack saludable."},
             MessageVariant{"Gezond tussendoortje?", "Kies iets gezonds om te eten.", "Healthy snack?",
                            "Pick something healthy to eat.", "¿Un tentempié sano?",
                            "Elige algo sano para comer."},
         }},
        {"helderheid",
         3600,
         false,
         {
             MessageVariant{"Check je schermhelderheid.", "Stem je scherm af op het licht om je heen.",
                            "Check your brightness.", "Match your screen to the light around you.",
                            "Revisa el brillo.", "Ajusta la pantalla a la luz del entorno."},
             MessageVariant{"Helderheid ok?", "Pas je helderheid aan het omgevingslicht aan.",
                            "Brightness OK?", "Adjust brightness to the ambient light.", "¿Brillo bien?",
                            "Ajusta el brillo a la luz ambiental."},
             MessageVariant{"Scherm-check.", "Zet je helderheid op een prettig niveau.", "Screen check.",
                            "Set your brightness to a comfortable level.", "Control de pantalla.",
                            "Pon el brillo en un nivel cómodo."},
         }},
    };
    return catalogue;
}

ReminderTable reminder_table_from(const std::vector<CatalogueEntry>& catalogue) {
    ReminderTable table;
    for (const auto& entry : catalogue) {
        Reminder r;
        r.messages = entry.variants;
        r.interval_secs = entry.interval_secs;
        r.enabled = entry.enabled;
        table[entry.key] = std::move(r);
    }
    return table;
}

ReminderTable builtin_reminder_table() { return reminder_table_from(builtin_catalogue()); }

}  // namespace wempo
