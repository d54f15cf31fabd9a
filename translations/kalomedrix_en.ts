<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>AudioSettings</name>
    <message>
        <source>Bitte für Sinus 1 und Sinus 2 je einen Ausgang angeben oder beide Felder leer lassen!</source>
        <translation>Please give an output for both sine 1 and sine 2, or leave both fields empty!</translation>
    </message>
    <message>
        <source>Schwelle ungültig! Erlaubt ist eine Zahl von -1 bis 1 außer 0 (das Vorzeichen gibt die Richtung an).</source>
        <translation>Invalid threshold! Allowed is a number from -1 to 1 other than 0 (its sign gives the direction).</translation>
    </message>
    <message>
        <source>Totzeit ungültig! Erlaubt sind %1 bis %2 ms.</source>
        <translation>Invalid dead time! Allowed are %1 to %2 ms.</translation>
    </message>
    <message>
        <source>Zusätzliche Verzögerung ungültig! Erlaubt sind %1 bis %2 ms.</source>
        <translation>Invalid extra delay! Allowed are %1 to %2 ms.</translation>
    </message>
    <message>
        <source>Pegel bei Vollaussteuerung ungültig! Erlaubt sind %1 bis %2 dB.</source>
        <translation>Invalid full-scale level! Allowed are %1 to %2 dB.</translation>
    </message>
    <message>
        <source>Der Monitor-Ausgang darf keiner der Ausgänge für Sinus 1 und Sinus 2 sein!</source>
        <translation>The monitor output must not be one of the outputs of sine 1 and sine 2!</translation>
    </message>
    <message>
        <source>Kein JACK-Server antwortet.</source>
        <translation>No JACK server answers.</translation>
    </message>
    <message>
        <source>Spikes/s: %1</source>
        <translation>Spikes/s: %1</translation>
    </message>
    <message>
        <source>Audio-Schnittstelle</source>
        <translation>Audio interface</translation>
    </message>
    <message>
        <source>Sinus &amp;1 Ausgang:</source>
        <translation>Sine &amp;1 output:</translation>
    </message>
    <message>
        <source>erster physischer Ausgang</source>
        <translation>first physical output</translation>
    </message>
    <message>
        <source>Sinus &amp;2 Ausgang:</source>
        <translation>Sine &amp;2 output:</translation>
    </message>
    <message>
        <source>zweiter physischer Ausgang</source>
        <translation>second physical output</translation>
    </message>
    <message>
        <source>Spike-&amp;Eingang:</source>
        <translation>Spike &amp;input:</translation>
    </message>
    <message>
        <source>erster physischer Eingang</source>
        <translation>first physical input</translation>
    </message>
    <message>
        <source>&amp;Schwelle (Vollaussteuerung):</source>
        <translation>&amp;Threshold (full scale):</translation>
    </message>
    <message>
        <source>Das Vorzeichen ist die Richtung: +0.5 steigend durch die halbe Vollaussteuerung (TTL-Pulse), -0.3 fallend durch -0.3</source>
        <translation>The sign is the direction: +0.5 rising through half full scale (TTL pulses), -0.3 falling through -0.3</translation>
    </message>
    <message>
        <source>&amp;Totzeit nach einem Spike (ms):</source>
        <translation>&amp;Dead time after a spike (ms):</translation>
    </message>
    <message>
        <source>Zusätzliche &amp;Verzögerung (ms):</source>
        <translation>E&amp;xtra delay (ms):</translation>
    </message>
    <message>
        <source>Zu den Latenzen, die JACK meldet: Lautsprecherabstand, Wandler</source>
        <translation>Added to the latencies JACK reports: speaker distance, converters</translation>
    </message>
    <message>
        <source>&amp;Pegel bei Vollaussteuerung (dB):</source>
        <translation>&amp;Full-scale level (dB):</translation>
    </message>
    <message>
        <source>Der Pegel eines Sinus mit voller Aussteuerung</source>
        <translation>The level of a sine at full scale</translation>
    </message>
    <message>
        <source>&amp;Monitor-Ausgang:</source>
        <translation>&amp;Monitor output:</translation>
    </message>
    <message>
        <source>aus</source>
        <translation>off</translation>
    </message>
    <message>
        <source>Derselbe Ausgang wie für Sinus 1 spielt beide Töne gemischt</source>
        <translation>The same output as for sine 1 plays both tones mixed</translation>
    </message>
    <message>
        <source>Eingangssignal mit Schwelle</source>
        <translation>Input signal with threshold</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Die Totzeit ist kürzer als ein Abtastwert! Sie muss mindestens %1 ms sein (ein Abtastwert bei 192 kHz).</source>
        <translation>The dead time is shorter than one sample! It must be at least %1 ms (one sample at 192 kHz).</translation>
    </message>
    <message>
        <source>Volt bei Vollaussteuerung ungültig! Erlaubt ist eine Zahl über 0 bis %1, oder nichts.</source>
        <translation>Invalid volts at full scale! Allowed is a number above 0 up to %1, or nothing.</translation>
    </message>
    <message>
        <source>Verstärkung ungültig! Erlaubt ist eine Zahl über 0 bis %1, oder nichts.</source>
        <translation>Invalid gain! Allowed is a number above 0 up to %1, or nothing.</translation>
    </message>
    <message>
        <source>Eingang: V&amp;olt bei Vollaussteuerung:</source>
        <translation>Input: v&amp;olts at full scale:</translation>
    </message>
    <message>
        <source>Leer: unbekannt. Mit der Verstärkung gibt der NWB-Export das Signal in Volt an der Elektrode an</source>
        <translation>Empty: not known. With the gain, the NWB export gives the signal in volts at the electrode</translation>
    </message>
    <message>
        <source>Leer: unbekannt. Zum Beispiel 1000 für 60 dB</source>
        <translation>Empty: not known. For example 1000 for 60 dB</translation>
    </message>
    <message>
        <source>Signal &amp;aufzeichnen</source>
        <translation>&amp;Record the signal</translation>
    </message>
    <message>
        <source>Eine Messung zeichnet den Spike-Eingang neben ihren Daten auf, damit ihre Spikes mit einer anderen Schwelle neu gezählt werden können</source>
        <translation>A measurement records the spike input beside its data, so that its spikes can be counted again with another threshold</translation>
    </message>
    <message>
        <source>Verstärkun&amp;g des Verstärkers:</source>
        <translation>Amplifier&apos;s &amp;gain:</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>Die Schwelle ist mit der Maus zu ziehen</source>
        <translation>Drag the threshold with the mouse</translation>
    </message>
</context>
<context>
    <name>CalibrationDialog</name>
    <message>
        <source>Eichdaten Eingabe</source>
        <translation>Calibration data</translation>
    </message>
    <message>
        <source>Punkt hinzufügen</source>
        <translation>Add point</translation>
    </message>
    <message>
        <source>Punkt löschen</source>
        <translation>Delete point</translation>
    </message>
    <message>
        <source>Eichpunkte</source>
        <translation>Calibration points</translation>
    </message>
    <message>
        <source>Eichkurve</source>
        <translation>Calibration curve</translation>
    </message>
</context>
<context>
    <name>HardwareDialog</name>
    <message>
        <source>Hardware</source>
        <translation>Hardware</translation>
    </message>
    <message>
        <source>Serielle Schnittstelle</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>Einstellungen der Audio-Schnittstelle</source>
        <translation>Audio interface settings</translation>
    </message>
    <message>
        <source>Einstellungen der Audio-Schnittstelle (Port JACK)</source>
        <translation>Audio interface settings (port JACK)</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;Datei</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Neu</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>&amp;Laden</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>&amp;Speichern</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>&amp;Beenden</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>&amp;Export</source>
        <translation>&amp;Export</translation>
    </message>
    <message>
        <source>&amp;Matlab ASCII</source>
        <translation>&amp;Matlab ASCII</translation>
    </message>
    <message>
        <source>&amp;Reines ASCII</source>
        <translation>&amp;Plain ASCII</translation>
    </message>
    <message>
        <source>&amp;Spike 2 Import</source>
        <translation>&amp;Spike 2 Import</translation>
    </message>
    <message>
        <source>CSV-Tabelle</source>
        <translation>CSV table</translation>
    </message>
    <message>
        <source>&amp;Bild</source>
        <translation>&amp;Picture</translation>
    </message>
    <message>
        <source>&amp;Kopiere nach ClipBoard</source>
        <translation>&amp;Copy to clipboard</translation>
    </message>
    <message>
        <source>Speichern als Bitmap</source>
        <translation>Save as bitmap</translation>
    </message>
    <message>
        <source>&amp;Tuningkurve anzeigen</source>
        <translation>Show &amp;tuning curve</translation>
    </message>
    <message>
        <source>Kalibrierung</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>Dateneingabe</source>
        <translation>Data entry</translation>
    </message>
    <message>
        <source>Eichdaten Speichern</source>
        <translation>Save calibration</translation>
    </message>
    <message>
        <source>Eichdaten Laden</source>
        <translation>Load calibration</translation>
    </message>
    <message>
        <source>Achsen Sonderfunktion</source>
        <translation>Axis options</translation>
    </message>
    <message>
        <source>Hilfe</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Sprache / Language</source>
        <translation>Sprache / Language</translation>
    </message>
    <message>
        <source>Werkzeuge</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>Neu</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Laden</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Anzeige %1</source>
        <translation>Display %1</translation>
    </message>
    <message>
        <source>Balken</source>
        <translation>Bars</translation>
    </message>
    <message>
        <source>Farben</source>
        <translation>Colours</translation>
    </message>
    <message>
        <source>Tabelle</source>
        <translation>Table</translation>
    </message>
    <message>
        <source>Messung</source>
        <translation>Measurement</translation>
    </message>
    <message>
        <source>&amp;Wiederhol.:</source>
        <translation>&amp;Repeats:</translation>
    </message>
    <message>
        <source>Wiederholungen</source>
        <translation>Repetitions</translation>
    </message>
    <message>
        <source>ca. Dau.: </source>
        <translation>Est. time: </translation>
    </message>
    <message>
        <source>ca. Dauer der Messung</source>
        <translation>Estimated duration of the measurement</translation>
    </message>
    <message>
        <source>Starten</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Param. Generator</source>
        <translation>Param. generator</translation>
    </message>
    <message>
        <source>Einfache Mess.</source>
        <translation>Simple meas.</translation>
    </message>
    <message>
        <source>2 Sin kon. Phase</source>
        <translation>2 sin const. phase</translation>
    </message>
    <message>
        <source>2 Sin kon. Ampl.</source>
        <translation>2 sin const. ampl.</translation>
    </message>
    <message>
        <source>Achsenbezeich.</source>
        <translation>Axis captions</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>Hardware</source>
        <translation>Hardware</translation>
    </message>
    <message>
        <source>Optionen</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Onli. Anzeige</source>
        <translation>Online display</translation>
    </message>
    <message>
        <source>Kal. benutzen</source>
        <translation>Use calibration</translation>
    </message>
    <message>
        <source>Zufall benutzen</source>
        <translation>Random order</translation>
    </message>
    <message>
        <source>Stimulus Log.(X)</source>
        <translation>Stimulus log.(X)</translation>
    </message>
    <message>
        <source>Dateisteuerung</source>
        <translation>File control</translation>
    </message>
    <message>
        <source>&amp;Kommentar:</source>
        <translation>&amp;Comment:</translation>
    </message>
    <message>
        <source>Kommentar</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>Starten (F5)</source>
        <translation>Start (F5)</translation>
    </message>
    <message>
        <source>Sprache des Programms:</source>
        <translation>Language of the program:</translation>
    </message>
    <message>
        <source>Adaptiv</source>
        <translation>Adaptive</translation>
    </message>
    <message>
        <source>Adaptiv starten</source>
        <translation>Start adaptive run</translation>
    </message>
    <message>
        <source>Tuningkurve adaptiv messen: jeder nächste Punkt nach den Antworten</source>
        <translation>Measure the tuning curve adaptively: each next point chosen from the responses</translation>
    </message>
    <message>
        <source>NWB</source>
        <translation>NWB</translation>
    </message>
    <message>
        <source>Lautsprecher einmessen…</source>
        <translation>Measure speaker…</translation>
    </message>
    <message>
        <source>Das Signal %1 kann nicht gelesen werden (%2).</source>
        <translation>The signal %1 cannot be read (%2).</translation>
    </message>
    <message>
        <source>kein Signal dieses Programms</source>
        <translation>no signal of this program</translation>
    </message>
</context>
<context>
    <name>ParamDialog</name>
    <message>
        <source>Dauer Startrampe</source>
        <translation>Duration of the start ramp</translation>
    </message>
    <message>
        <source>Dauer des Tons</source>
        <translation>Duration of the tone</translation>
    </message>
    <message>
        <source>Dauer der Schlußrampe</source>
        <translation>Duration of the end ramp</translation>
    </message>
    <message>
        <source>Pause nach dem Ton</source>
        <translation>Pause after the tone</translation>
    </message>
    <message>
        <source>Dauer der Startrampe</source>
        <translation>Duration of the start ramp</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>Sinus</source>
        <translation>Sine</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>%1 Parameter</source>
        <translation>%1 parameter</translation>
    </message>
    <message>
        <source>%1 Sinus</source>
        <translation>%1 sine</translation>
    </message>
    <message>
        <source>X-Achse</source>
        <translation>X axis</translation>
    </message>
    <message>
        <source>Y-Achse</source>
        <translation>Y axis</translation>
    </message>
    <message>
        <source>Parameter Sinus 1</source>
        <translation>Parameters sine 1</translation>
    </message>
    <message>
        <source>Parameter Sinus 2</source>
        <translation>Parameters sine 2</translation>
    </message>
    <message>
        <source>Frequenz</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>Amplitude</source>
        <translation>Amplitude</translation>
    </message>
    <message>
        <source>Start Offset</source>
        <translation>Start offset</translation>
    </message>
    <message>
        <source>S1 zu S2
Offset</source>
        <translation>S1 to S2
offset</translation>
    </message>
    <message>
        <source>T%1 Sinus %2 zählen</source>
        <translation>Count T%1 of sine %2</translation>
    </message>
    <message>
        <source>#=Aus</source>
        <translation>#=Off</translation>
    </message>
    <message>
        <source>Sinus 1</source>
        <translation>Sine 1</translation>
    </message>
    <message>
        <source>Sinus 2</source>
        <translation>Sine 2</translation>
    </message>
</context>
<context>
    <name>SpeakerCalibration</name>
    <message>
        <source>Mikrofon-Eingang</source>
        <translation>Microphone input</translation>
    </message>
    <message>
        <source>Pegel des Kalibrators</source>
        <translation>Calibrator level</translation>
    </message>
    <message>
        <source>Frequenz des Kalibrators</source>
        <translation>Calibrator frequency</translation>
    </message>
    <message>
        <source>Vollaussteuerung des Mikrofons</source>
        <translation>Microphone full scale</translation>
    </message>
    <message>
        <source>von</source>
        <translation>from</translation>
    </message>
    <message>
        <source>bis</source>
        <translation>to</translation>
    </message>
    <message>
        <source>Punkte pro Oktave</source>
        <translation>Points per octave</translation>
    </message>
    <message>
        <source>Nennpegel</source>
        <translation>Nominal level</translation>
    </message>
    <message>
        <source>Tondauer</source>
        <translation>Tone duration</translation>
    </message>
    <message>
        <source>Rampen</source>
        <translation>Ramps</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; ist keine Zahl.</source>
        <translation>%1: &quot;%2&quot; is not a number.</translation>
    </message>
    <message>
        <source>Kein JACK-Server antwortet.</source>
        <translation>No JACK server answers.</translation>
    </message>
    <message>
        <source>Bitte den Eingang des Mikrofons wählen.</source>
        <translation>Please choose the microphone&apos;s input.</translation>
    </message>
    <message>
        <source>Der Pegel des Mikrofons ist nicht bekannt: erst den Kalibrator aufnehmen oder die Vollaussteuerung eingeben.</source>
        <translation>The microphone&apos;s level is not known: record the calibrator first or type in the full scale.</translation>
    </message>
    <message>
        <source>Die Vollaussteuerung des Mikrofons: 60 bis 200 dB SPL.</source>
        <translation>The microphone&apos;s full scale: 60 to 200 dB SPL.</translation>
    </message>
    <message>
        <source>Kalibrator bei %1 Hz: Vollaussteuerung des Mikrofons %2 dB SPL (Signal über Rauschen %3 dB).</source>
        <translation>Calibrator at %1 Hz: microphone full scale %2 dB SPL (signal over noise %3 dB).</translation>
    </message>
    <message>
        <source>%1 von %2 Frequenzen, noch %3 s</source>
        <translation>%1 of %2 frequencies, %3 s left</translation>
    </message>
    <message>
        <source>Eben innerhalb ±1 dB.</source>
        <translation>Flat within ±1 dB.</translation>
    </message>
    <message>
        <source>Nicht eben innerhalb ±1 dB bei %1 Hz.</source>
        <translation>Not flat within ±1 dB at %1 Hz.</translation>
    </message>
    <message>
        <source>Kein Punkt hat genug Signal über dem Rauschen: keine Kalibrierung.</source>
        <translation>No point has enough signal over the noise: no calibration.</translation>
    </message>
    <message>
        <source>Lautsprecher einmessen</source>
        <translation>Measure speaker</translation>
    </message>
    <message>
        <source>Mikrofon</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>&amp;Eingang:</source>
        <translation>&amp;Input:</translation>
    </message>
    <message>
        <source>Eingang des Mikrofons</source>
        <translation>Microphone input</translation>
    </message>
    <message>
        <source>Sinus 1</source>
        <translation>Sine 1</translation>
    </message>
    <message>
        <source>Sinus 2</source>
        <translation>Sine 2</translation>
    </message>
    <message>
        <source>Gemessener &amp;Ausgang:</source>
        <translation>&amp;Output measured:</translation>
    </message>
    <message>
        <source>Gemessener Ausgang</source>
        <translation>Output measured</translation>
    </message>
    <message>
        <source>&amp;Kalibrator am Mikrofon:</source>
        <translation>&amp;Calibrator on the microphone:</translation>
    </message>
    <message>
        <source>&amp;Vollaussteuerung am Eingang (dB SPL):</source>
        <translation>&amp;Full scale at the input (dB SPL):</translation>
    </message>
    <message>
        <source>Pegel des Kalibrators in dB</source>
        <translation>Calibrator level in dB</translation>
    </message>
    <message>
        <source>Frequenz des Kalibrators in Hz</source>
        <translation>Calibrator frequency in Hz</translation>
    </message>
    <message>
        <source>Vollaussteuerung des Mikrofons in dB SPL</source>
        <translation>Microphone full scale in dB SPL</translation>
    </message>
    <message>
        <source>Aufnehmen</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Durchlauf</source>
        <translation>Sweep</translation>
    </message>
    <message>
        <source>von (Hz):</source>
        <translation>from (Hz):</translation>
    </message>
    <message>
        <source>bis (Hz):</source>
        <translation>to (Hz):</translation>
    </message>
    <message>
        <source>Punkte pro Oktave:</source>
        <translation>Points per octave:</translation>
    </message>
    <message>
        <source>Nennpegel (dB):</source>
        <translation>Nominal level (dB):</translation>
    </message>
    <message>
        <source>Tondauer (ms):</source>
        <translation>Tone duration (ms):</translation>
    </message>
    <message>
        <source>Rampen cos² (ms):</source>
        <translation>Ramps cos² (ms):</translation>
    </message>
    <message>
        <source>Pause (ms):</source>
        <translation>Pause (ms):</translation>
    </message>
    <message>
        <source>Gemessener Pegel</source>
        <translation>Level measured</translation>
    </message>
    <message>
        <source>Messen</source>
        <translation>Measure</translation>
    </message>
    <message>
        <source>Prüfen</source>
        <translation>Verify</translation>
    </message>
    <message>
        <source>Stopp</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Der Kalibrator wird aufgenommen…</source>
        <translation>Recording the calibrator…</translation>
    </message>
</context>
<context>
    <name>StopBox</name>
    <message>
        <source>Messung</source>
        <translation>Measurement</translation>
    </message>
    <message>
        <source>Zum Beenden bitte OK anklicken</source>
        <translation>Click OK to stop</translation>
    </message>
</context>
<context>
    <name>TimingWindow</name>
    <message>
        <source>Timing</source>
        <translation>Timing</translation>
    </message>
    <message>
        <source>Zeitliche Darstellung: </source>
        <translation>Timing of: </translation>
    </message>
    <message>
        <source>Zeitliche Darstellung</source>
        <translation>Timing</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Schwelle der grünen Linie, mit der Maus zu ziehen</source>
        <translation>Threshold of the green line, to be dragged with the mouse</translation>
    </message>
    <message>
        <source>Zählt die Spikes aller Punkte der Messung mit dieser Schwelle neu aus dem Signal</source>
        <translation>Counts the spikes of every point of the measurement again from the signal with this threshold</translation>
    </message>
</context>
<context>
    <name>analysis</name>
    <message>
        <source>Die adaptive Messung braucht als X die Frequenz und als Y die Amplitude von Sinus 1!</source>
        <translation>The adaptive run needs the frequency of sine 1 as X and its amplitude as Y!</translation>
    </message>
    <message>
        <source>Status: Adaptive Messung läuft</source>
        <translation>Status: adaptive run under way</translation>
    </message>
    <message>
        <source>Die adaptive Messung braucht mindestens 3 Frequenzen und 3 Pegel!</source>
        <translation>The adaptive run needs at least 3 frequencies and 3 levels!</translation>
    </message>
    <message>
        <source>max. %1 min</source>
        <translation>max. %1 min</translation>
    </message>
    <message>
        <source>Spontanrate bei %1 dB: %2 Darbietungen</source>
        <translation>Spontaneous rate at %1 dB: %2 presentations</translation>
    </message>
    <message>
        <source>Schwellensuche: %1 Frequenzen eingegrenzt, %2 offen</source>
        <translation>Threshold search: %1 frequencies bracketed, %2 open</translation>
    </message>
    <message>
        <source>Schwellensuche: %1 Frequenzen eingegrenzt, %2 offen, niedrigste Schwelle %3 dB</source>
        <translation>Threshold search: %1 frequencies bracketed, %2 open, lowest threshold %3 dB</translation>
    </message>
    <message>
        <source>Keine Frequenz/Pegel-Karte: X muss die Frequenz und Y die Amplitude desselben Sinus sein.</source>
        <translation>Not a frequency/level map: X must be the frequency and Y the amplitude of the same sine.</translation>
    </message>
    <message>
        <source>Die Karte hat weniger als 3 x 3 gemessene Punkte.</source>
        <translation>The map has fewer than 3 x 3 measured points.</translation>
    </message>
    <message>
        <source>keine Antwort über dem Kriterium</source>
        <translation>no response above the criterion</translation>
    </message>
    <message>
        <source>Bandkante unterhalb von %1 Hz</source>
        <translation>band edge below %1 Hz</translation>
    </message>
    <message>
        <source>Bandkante oberhalb von %1 Hz</source>
        <translation>band edge above %1 Hz</translation>
    </message>
    <message>
        <source>keine Schwelle bei %1 Hz</source>
        <translation>no threshold at %1 Hz</translation>
    </message>
    <message>
        <source>Karte reicht nicht bis %1 dB</source>
        <translation>map does not reach %1 dB</translation>
    </message>
    <message>
        <source>CF nicht bestimmbar (%1)</source>
        <translation>CF not determinable (%1)</translation>
    </message>
    <message>
        <source>CF %1 Hz   Schwelle %2 dB</source>
        <translation>CF %1 Hz   threshold %2 dB</translation>
    </message>
    <message>
        <source>nicht bestimmbar</source>
        <translation>not determinable</translation>
    </message>
    <message>
        <source>Karte: %1 Frequenzen (%2 .. %3 Hz) x %4 Pegel (%5 .. %6 dB), %7 Wiederholungen</source>
        <translation>Map: %1 frequencies (%2 .. %3 Hz) x %4 levels (%5 .. %6 dB), repetitions: %7</translation>
    </message>
    <message>
        <source>Fehlgeschlagen (X): %1 Antworten, ohne Daten: %2 Punkte</source>
        <translation>Failed responses (X): %1, points without data: %2</translation>
    </message>
    <message>
        <source>Spontanaktivität (%1 dB): %2 +- %3 Spikes, Kriterium: %4 Spikes</source>
        <translation>Spontaneous activity (%1 dB): %2 +- %3 spikes, criterion: %4 spikes</translation>
    </message>
    <message>
        <source>nicht bestimmbar (%1)</source>
        <translation>not determinable (%1)</translation>
    </message>
    <message>
        <source>Minimale Schwelle: %1</source>
        <translation>Minimum threshold: %1</translation>
    </message>
    <message>
        <source>Schwelle je Frequenz:</source>
        <translation>Threshold per frequency:</translation>
    </message>
    <message>
        <source>Beste Frequenz je Pegel:</source>
        <translation>Best frequency per level:</translation>
    </message>
    <message>
        <source>%1 Hz (%2 Spikes)</source>
        <translation>%1 Hz (%2 spikes)</translation>
    </message>
    <message>
        <source>Adaptive Messung: %1 (höchstens %2), %3, zuletzt %4 Spikes</source>
        <translation>Adaptive run: %1 (at most %2), %3, last %4 spikes</translation>
    </message>
    <message>
        <source>Spontanrate</source>
        <translation>spontaneous rate</translation>
    </message>
    <message>
        <source>CF-Suche</source>
        <translation>finding the CF</translation>
    </message>
    <message>
        <source>Schwellensuche</source>
        <translation>threshold search</translation>
    </message>
    <message>
        <source>Bandkanten</source>
        <translation>band edges</translation>
    </message>
    <message>
        <source>fertig</source>
        <translation>done</translation>
    </message>
    <message>
        <source>CF-Suche bei %1 dB: %2 von %3 Frequenzen antworten</source>
        <translation>Finding the CF at %1 dB: %2 of %3 frequencies respond</translation>
    </message>
    <message>
        <source>Bandkanten bei %1 dB: %2 Frequenzen im Band</source>
        <translation>Band edges at %1 dB: %2 frequencies in the band</translation>
    </message>
    <message>
        <source>%1 Darbietungen neu gezählt.</source>
        <translation>%1 presentations counted again.</translation>
    </message>
    <message>
        <source>%1 Darbietungen neu gezählt; %2 behalten ihre aufgezeichneten Spikes (Signal fehlt oder gestört; Wiederholung/Punkt): %3</source>
        <translation>%1 presentations counted again; %2 keep their recorded spikes (signal missing or spoiled; repetition/point): %3</translation>
    </message>
</context>
<context>
    <name>app</name>
    <message>
        <source>Sprache / Language</source>
        <translation>Sprache / Language</translation>
    </message>
    <message>
        <source>Das Programm spricht schon diese Sprache.</source>
        <translation>The program already speaks this language.</translation>
    </message>
    <message>
        <source>Ab dem nächsten Start des Programms spricht es Englisch (English).</source>
        <translation>From the next start of the program on, it speaks English.</translation>
    </message>
    <message>
        <source>Ab dem nächsten Start des Programms spricht es Deutsch.</source>
        <translation>From the next start of the program on, it speaks German (Deutsch).</translation>
    </message>
    <message>
        <source>Kalomedrix Kalibrierung (*.cal)|*.cal|Alle Dateien (*.*)|*.*</source>
        <translation>Kalomedrix calibration (*.cal)|*.cal|All files (*.*)|*.*</translation>
    </message>
    <message>
        <source>Achsen Sonderfunktion</source>
        <translation>Axis options</translation>
    </message>
    <message>
        <source>%1<byte value="xd"/>Aktuell: %2</source>
        <translation>%1<byte value="xd"/>Currently: %2</translation>
    </message>
    <message>
        <source>Ja</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Nein</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Parameter Speichern</source>
        <translation>Save parameters</translation>
    </message>
    <message>
        <source>Kalomedrix Dateien (*.KMX)|*.KMX|Alle Dateien (*.*)|*.*</source>
        <translation>Kalomedrix files (*.KMX)|*.KMX|All files (*.*)|*.*</translation>
    </message>
    <message>
        <source>Parameter laden</source>
        <translation>Load parameters</translation>
    </message>
    <message>
        <source>Kalomedrix Dateien|*.kmx|Alle Dateien|*.*</source>
        <translation>Kalomedrix files|*.kmx|All files|*.*</translation>
    </message>
    <message>
        <source>Export als Matlabdatei</source>
        <translation>Export as Matlab file</translation>
    </message>
    <message>
        <source>Matlab ASCII (*.MTX)|*.mtx|Alle Dateien (*.*)|*.*</source>
        <translation>Matlab ASCII (*.MTX)|*.mtx|All files (*.*)|*.*</translation>
    </message>
    <message>
        <source>Export als reine ASCII Datei</source>
        <translation>Export as plain ASCII file</translation>
    </message>
    <message>
        <source>Textdateien (*.TXT)|*.txt|Alle Dateien (*.*)|*.*</source>
        <translation>Text files (*.TXT)|*.txt|All files (*.*)|*.*</translation>
    </message>
    <message>
        <source>Spike 2 Export</source>
        <translation>Spike 2 export</translation>
    </message>
    <message>
        <source>Spike 2 Import (*.SPK)|*.spk|Alle Dateien (*.*)|*.*</source>
        <translation>Spike 2 import (*.SPK)|*.spk|All files (*.*)|*.*</translation>
    </message>
    <message>
        <source>Kalibrierung speichern</source>
        <translation>Save calibration</translation>
    </message>
    <message>
        <source>Kalibrierung Laden</source>
        <translation>Load calibration</translation>
    </message>
    <message>
        <source>Neues Y-Achse Delta (in 0.001)</source>
        <translation>New Y axis offset (in 0.001)</translation>
    </message>
    <message>
        <source>Y-Achse umdrehen?</source>
        <translation>Mirror the Y axis?</translation>
    </message>
    <message>
        <source>X-Achse logarithmic?</source>
        <translation>Logarithmic X axis?</translation>
    </message>
    <message>
        <source>Logarithmische Skalierung (Def: 10)</source>
        <translation>Logarithmic scaling (default: 10)</translation>
    </message>
    <message>
        <source>Versionsinformation</source>
        <translation>Version information</translation>
    </message>
    <message>
        <source>Kalomedrix Software V1.1d
Paket %1</source>
        <translation>Kalomedrix Software V1.1d
Package %1</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Die Messdaten der letzten Messung sind noch nicht gespeichert.<byte value="xd"/>Programm trotzdem beenden?</source>
        <translation>The data of the last measurement have not been saved yet.<byte value="xd"/>Exit the program anyway?</translation>
    </message>
    <message>
        <source>Grafik der Messdaten</source>
        <translation>Plot of the measured data</translation>
    </message>
    <message>
        <source>%1, Maximum: %2</source>
        <translation>%1, maximum: %2</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>Die Daten wurden ohne ihr aufgezeichnetes Signal gespeichert: %1</source>
        <translation>The data were saved without their recorded signal: %1</translation>
    </message>
    <message>
        <source>%1 gibt es nicht mehr.</source>
        <translation>%1 no longer exists.</translation>
    </message>
    <message>
        <source>Signal</source>
        <translation>Signal</translation>
    </message>
    <message>
        <source>Die Signaldatei %1 gibt es schon. Ersetzen?</source>
        <translation>The signal file %1 already exists. Replace it?</translation>
    </message>
    <message>
        <source>%1 blieb unverändert.</source>
        <translation>%1 was left unchanged.</translation>
    </message>
    <message>
        <source>%1 konnte nicht geschrieben werden (%2).</source>
        <translation>%1 could not be written (%2).</translation>
    </message>
    <message>
        <source>kein Signal dieses Programms</source>
        <translation>no signal of this program</translation>
    </message>
    <message>
        <source>Das Signal %1 kann nicht gelesen werden (%2).</source>
        <translation>The signal %1 cannot be read (%2).</translation>
    </message>
</context>
<context>
    <name>calibration</name>
    <message>
        <source>Kann %1 Kalibrierung nicht öffnen!</source>
        <translation>Cannot open calibration %1!</translation>
    </message>
    <message>
        <source>Kalibrierung %1 hat mehr als %2 Punkte und wurde nicht geladen!</source>
        <translation>Calibration %1 has more than %2 points and was not loaded!</translation>
    </message>
    <message>
        <source>Kann Kalibrierung %1 nicht lesen (%2)!</source>
        <translation>Cannot read calibration %1 (%2)!</translation>
    </message>
    <message>
        <source>Frequenz</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>in Hz: </source>
        <translation>in Hz: </translation>
    </message>
    <message>
        <source>Dämpfungsdelta</source>
        <translation>Attenuation delta</translation>
    </message>
    <message>
        <source>in dB, z.B. 4.7 wenn Soll=10 und Ist=5.3: </source>
        <translation>in dB, e.g. 4.7 when target=10 and actual=5.3: </translation>
    </message>
    <message>
        <source>Die Kalibrierung kann höchstens 501 Punkte aufnehmen!</source>
        <translation>The calibration holds at most 501 points!</translation>
    </message>
    <message>
        <source>Punkte pro Oktave: 1 bis %1.</source>
        <translation>Points per octave: 1 to %1.</translation>
    </message>
    <message>
        <source>Gemessen wird Sinus 1 oder Sinus 2.</source>
        <translation>The output measured is sine 1 or sine 2.</translation>
    </message>
    <message>
        <source>Die Startfrequenz muss über 0 Hz liegen.</source>
        <translation>The start frequency must be above 0 Hz.</translation>
    </message>
    <message>
        <source>Die Startfrequenz %1 Hz liegt über der Endfrequenz %2 Hz.</source>
        <translation>The start frequency %1 Hz lies above the end frequency %2 Hz.</translation>
    </message>
    <message>
        <source>Die Endfrequenz %1 Hz liegt über der Grenze von %2 Hz (0.45 × Abtastrate %3 Hz).</source>
        <translation>The end frequency %1 Hz lies above the limit of %2 Hz (0.45 × sample rate %3 Hz).</translation>
    </message>
    <message>
        <source>Der Durchlauf hätte mehr als 501 Punkte; die Kalibrierung kann höchstens 501 aufnehmen. Weniger Punkte pro Oktave oder ein kleinerer Bereich.</source>
        <translation>The sweep would have more than 501 points; the calibration holds at most 501. Fewer points per octave or a smaller range.</translation>
    </message>
    <message>
        <source>Die Tondauer muss die beiden Rampen und mindestens %1 ms Plateau fassen (höchstens %2 ms).</source>
        <translation>The tone duration must hold both ramps and at least %1 ms of plateau (at most %2 ms).</translation>
    </message>
    <message>
        <source>Die Pause muss zwischen 0 und %1 ms liegen.</source>
        <translation>The pause must lie between 0 and %1 ms.</translation>
    </message>
    <message>
        <source>Die Töne sind für %1 Hz zu kurz: das Plateau muss mindestens %2 Schwingungen fassen.</source>
        <translation>The tones are too short for %1 Hz: the plateau must hold at least %2 cycles.</translation>
    </message>
    <message>
        <source>Der Pegel %1 dB liegt über der Vollaussteuerung des Ausgangs (%2 dB).</source>
        <translation>The level %1 dB lies above the output&apos;s full scale (%2 dB).</translation>
    </message>
    <message>
        <source>Die Messung wurde angehalten.</source>
        <translation>The measurement was stopped.</translation>
    </message>
    <message>
        <source>Die Messung endet: %1</source>
        <translation>The measurement ends: %1</translation>
    </message>
    <message>
        <source>Der Ton bei %1 Hz (%2 dB) würde den Ausgang übersteuern (Vollaussteuerung %3 dB); die Messung endet hier.</source>
        <translation>The tone at %1 Hz (%2 dB) would clip the output (full scale %3 dB); the measurement ends here.</translation>
    </message>
    <message>
        <source>Das Mikrofon übersteuert den Eingang bei %1 Hz; die Messung endet hier. Einen kleineren Pegel wählen oder die Vorverstärkung verringern.</source>
        <translation>The microphone clips the input at %1 Hz; the measurement ends here. Choose a lower level or reduce the preamplifier&apos;s gain.</translation>
    </message>
    <message>
        <source>Zu wenig Signal über dem Rauschen (unter 20 dB) oder zu viel Verzerrung (über 3 %) bei %1 Hz: die Korrektur dort ist aus den Nachbarn interpoliert.</source>
        <translation>Too little signal over the noise (under 20 dB) or too much distortion (over 3 %) at %1 Hz: the correction there is interpolated from the neighbours.</translation>
    </message>
    <message>
        <source>Der Pegel des Kalibrators: %1 bis %2 dB.</source>
        <translation>The calibrator&apos;s level: %1 to %2 dB.</translation>
    </message>
    <message>
        <source>Die Frequenz des Kalibrators: 20 Hz bis %1 Hz (0.45 × Abtastrate).</source>
        <translation>The calibrator&apos;s frequency: 20 Hz to %1 Hz (0.45 × sample rate).</translation>
    </message>
    <message>
        <source>Der Kalibrator übersteuert den Eingang: die Vorverstärkung verringern.</source>
        <translation>The calibrator clips the input: reduce the preamplifier&apos;s gain.</translation>
    </message>
    <message>
        <source>Kein Kalibratorton bei %1 Hz am Mikrofon (Signal über Rauschen %2 dB).</source>
        <translation>No calibrator tone at %1 Hz on the microphone (signal over noise %2 dB).</translation>
    </message>
    <message>
        <source>der JACK-Server oder ein Port ist nicht mehr da</source>
        <translation>the JACK server or a port is gone</translation>
    </message>
    <message>
        <source>das Audiogerät liefert keine Perioden mehr</source>
        <translation>the audio device delivers no more periods</translation>
    </message>
    <message>
        <source>Kalibratorton bei %1 Hz, Signal über Rauschen %2 dB.</source>
        <translation>Calibrator tone at %1 Hz, signal over noise %2 dB.</translation>
    </message>
    <message>
        <source>Nach einem Aussetzer neu gemessen: %1 Töne.</source>
        <translation>Measured again after a dropout: %1 tones.</translation>
    </message>
    <message>
        <source>Nicht eben innerhalb ±%1 dB bei %2 Hz.</source>
        <translation>Not flat within ±%1 dB at %2 Hz.</translation>
    </message>
    <message>
        <source>Eben innerhalb ±%1 dB.</source>
        <translation>Flat within ±%1 dB.</translation>
    </message>
    <message>
        <source>Keine Kalibrierung geschrieben.</source>
        <translation>No calibration written.</translation>
    </message>
    <message>
        <source>Kein Punkt hat genug Signal über dem Rauschen: keine Kalibrierung geschrieben.</source>
        <translation>No point has enough signal over the noise: no calibration written.</translation>
    </message>
</context>
<context>
    <name>common</name>
    <message>
        <source>Achtung</source>
        <translation>Attention</translation>
    </message>
</context>
<context>
    <name>control</name>
    <message>
        <source>Status: Prüfe Datei</source>
        <translation>Status: checking file</translation>
    </message>
    <message>
        <source>Interpretiere: %1</source>
        <translation>Interpreting: %1</translation>
    </message>
    <message>
        <source>Konnte %1 nicht leeren (%2)! Dateisteuerung beendet.</source>
        <translation>Could not empty %1 (%2)! File control ended.</translation>
    </message>
</context>
<context>
    <name>device</name>
    <message>
        <source>Unbekannte Hardware, es wird die Simulation benutzt!</source>
        <translation>Unknown hardware, the simulation is used!</translation>
    </message>
    <message>
        <source>Verbindung zur Kalomedrix Hardware verloren, es wird die Simulation benutzt!</source>
        <translation>Connection to the Kalomedrix hardware lost, the simulation is used!</translation>
    </message>
    <message>
        <source>Serielle Schnittstelle belegt (evtl. Programm neustarten?)!</source>
        <translation>Serial port busy (restart the program?)!</translation>
    </message>
    <message>
        <source>Hardware Test</source>
        <translation>Hardware test</translation>
    </message>
    <message>
        <source>Kalomedrix Hardware gefunden</source>
        <translation>Kalomedrix hardware found</translation>
    </message>
    <message>
        <source>Konnte Kalomedrix Hardware nicht finden!</source>
        <translation>Could not find the Kalomedrix hardware!</translation>
    </message>
    <message>
        <source>Das Audiogerät (JACK) lässt sich nicht öffnen.</source>
        <translation>The audio device (JACK) cannot be opened.</translation>
    </message>
    <message>
        <source>Das Audiogerät (JACK) lässt sich nicht öffnen: %1</source>
        <translation>The audio device (JACK) cannot be opened: %1</translation>
    </message>
    <message>
        <source>JACK: %1 Punkte nach einem Aussetzer (xrun) wiederholt</source>
        <translation>JACK: %1 points played again after a dropout (xrun)</translation>
    </message>
    <message>
        <source>das Audiosystem startet nicht</source>
        <translation>the audio system does not start</translation>
    </message>
    <message>
        <source>das Betriebssystem gibt kein Ereignis-Handle (eventfd)</source>
        <translation>the operating system gives no event handle (eventfd)</translation>
    </message>
    <message>
        <source>kein JACK-Server antwortet (Server &quot;%1&quot;)</source>
        <translation>no JACK server answers (server &quot;%1&quot;)</translation>
    </message>
    <message>
        <source>den JACK-Port &quot;%1&quot; gibt es nicht</source>
        <translation>there is no JACK port &quot;%1&quot;</translation>
    </message>
    <message>
        <source>JACK verbindet &quot;%1&quot; nicht mit &quot;%2&quot;</source>
        <translation>JACK does not connect &quot;%1&quot; to &quot;%2&quot;</translation>
    </message>
    <message>
        <source>der JACK-Server hat keinen Wiedergabe-Port</source>
        <translation>the JACK server has no playback port</translation>
    </message>
    <message>
        <source>höchstens zwei Ausgänge (Sinus 1, Sinus 2)</source>
        <translation>at most two outputs (sine 1, sine 2)</translation>
    </message>
    <message>
        <source>der JACK-Server hat keinen Aufnahme-Port für die Spikes</source>
        <translation>the JACK server has no capture port for the spikes</translation>
    </message>
    <message>
        <source>JACK gibt dem Programm keine Ports</source>
        <translation>JACK gives the program no ports</translation>
    </message>
    <message>
        <source>JACK startet den Client nicht</source>
        <translation>JACK does not start the client</translation>
    </message>
    <message>
        <source>Verbindung zur Kalomedrix Hardware verloren (%1), es wird die Simulation benutzt!</source>
        <translation>Connection to the Kalomedrix hardware lost (%1), the simulation is used!</translation>
    </message>
    <message>
        <source>das Audiogerät hat Meldungen verloren: das Programm las sie nicht schnell genug</source>
        <translation>the audio device lost reports: the program did not read them fast enough</translation>
    </message>
    <message>
        <source>das Audiogerät hat Nachrichten des Audiosystems verloren</source>
        <translation>the audio device lost messages of the audio system</translation>
    </message>
    <message>
        <source>der JACK-Server läuft im Freewheel-Modus, schneller als Echtzeit und ohne Ton</source>
        <translation>the JACK server runs in freewheel mode, faster than real time and without sound</translation>
    </message>
    <message>
        <source>der JACK-Server hat die Abtastrate geändert</source>
        <translation>the JACK server changed its sample rate</translation>
    </message>
    <message>
        <source>der JACK-Server hat sich beendet</source>
        <translation>the JACK server has shut down</translation>
    </message>
    <message>
        <source>die Totzeit von %1 ms ist kürzer als ein Abtastwert bei %2 Hz</source>
        <translation>the dead time of %1 ms is shorter than one sample at %2 Hz</translation>
    </message>
    <message>
        <source>JACK lehnt den Client ab: %1 (Status %2)</source>
        <translation>JACK refuses the client: %1 (status %2)</translation>
    </message>
    <message>
        <source>JACK hat schon einen Client &quot;%1&quot;: läuft das Programm schon? Zwei Programme auf denselben Ports mischen ihre Reize am Lautsprecher</source>
        <translation>JACK already has a client &quot;%1&quot;: is the program running already? Two programs on the same ports mix their stimuli at the speaker</translation>
    </message>
    <message>
        <source>%1; %2</source>
        <translation>%1; %2</translation>
    </message>
    <message>
        <source>Vorgang fehlgeschlagen</source>
        <translation>operation failed</translation>
    </message>
    <message>
        <source>ungültige Option</source>
        <translation>invalid option</translation>
    </message>
    <message>
        <source>der Client-Name ist schon vergeben</source>
        <translation>the client name is taken</translation>
    </message>
    <message>
        <source>Server gestartet</source>
        <translation>server started</translation>
    </message>
    <message>
        <source>keine Verbindung zum Server</source>
        <translation>no connection to the server</translation>
    </message>
    <message>
        <source>Fehler im Austausch mit dem Server</source>
        <translation>error communicating with the server</translation>
    </message>
    <message>
        <source>den Client gibt es nicht</source>
        <translation>no such client</translation>
    </message>
    <message>
        <source>der interne Client lässt sich nicht laden</source>
        <translation>the internal client cannot be loaded</translation>
    </message>
    <message>
        <source>der interne Client lässt sich nicht starten</source>
        <translation>the internal client cannot be started</translation>
    </message>
    <message>
        <source>kein Zugriff auf den gemeinsamen Speicher</source>
        <translation>no access to the shared memory</translation>
    </message>
    <message>
        <source>die Protokollversionen von Client und Server passen nicht zusammen</source>
        <translation>the protocol versions of client and server do not match</translation>
    </message>
    <message>
        <source>Fehler im Treiber des Servers</source>
        <translation>error in the server&apos;s driver</translation>
    </message>
    <message>
        <source>der Server hat den Client abgehängt</source>
        <translation>the server has cut the client off</translation>
    </message>
    <message>
        <source>Die Töne spielen auf &quot;%1&quot;, die Spikes kommen von &quot;%2&quot;: zwei Geräte mit je eigenem Takt, deren Zeit gegeneinander driftet. Für genaue Spikezeiten Ausgänge und Eingang an einem Gerät wählen.</source>
        <translation>The tones play on &quot;%1&quot;, the spikes come from &quot;%2&quot;: two devices, each with its own clock, whose times drift apart. For exact spike times choose the outputs and the input on one device.</translation>
    </message>
    <message>
        <source>die JACK-Verbindung von &quot;%1&quot; nach &quot;%2&quot; ist getrennt</source>
        <translation>the JACK connection from &quot;%1&quot; to &quot;%2&quot; is broken</translation>
    </message>
</context>
<context>
    <name>display</name>
    <message>
        <source>Bild speichern</source>
        <translation>Save picture</translation>
    </message>
    <message>
        <source>BMP Dateien (*.BMP)|*.BMP|Alle Dateien (*.*)|*.*</source>
        <translation>BMP files (*.BMP)|*.BMP|All files (*.*)|*.*</translation>
    </message>
    <message>
        <source>Bitmap Dateien|*.BMP|Alle Dateien|*.*</source>
        <translation>Bitmap files|*.BMP|All files|*.*</translation>
    </message>
    <message>
        <source>Datei existiert, überschreiben?</source>
        <translation>The file exists. Overwrite it?</translation>
    </message>
    <message>
        <source>Bild</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>Bitte X-Auflösung eingeben: </source>
        <translation>Please enter the X resolution: </translation>
    </message>
    <message>
        <source>Bitte Y-Auflösung eingeben: </source>
        <translation>Please enter the Y resolution: </translation>
    </message>
    <message>
        <source>Alle Spikes löschen?</source>
        <translation>Delete all spikes?</translation>
    </message>
    <message>
        <source>Sind Sie sicher?</source>
        <translation>Are you sure?</translation>
    </message>
    <message>
        <source>Bitte X-Maximum überprüfen!</source>
        <translation>Please check the X maximum!</translation>
    </message>
    <message>
        <source>Zeitliche Darstellung von %1</source>
        <translation>Timing of %1</translation>
    </message>
    <message>
        <source>Zeit in ms</source>
        <translation>Time in ms</translation>
    </message>
    <message>
        <source>Schwelle: %1</source>
        <translation>Threshold: %1</translation>
    </message>
    <message>
        <source>Alle neu zählen</source>
        <translation>Recount all</translation>
    </message>
</context>
<context>
    <name>engine</name>
    <message>
        <source>Messung: %1/%2, Restdauer ca. %3 Min. (Letze Messung: %4 Spikes)</source>
        <translation>Measurement: %1/%2, about %3 min. left (last point: %4 spikes)</translation>
    </message>
    <message>
        <source>Status: Messung läuft</source>
        <translation>Status: measuring</translation>
    </message>
    <message>
        <source>Bitte Wert bei Wiederholungen überprüfen (1-10)!</source>
        <translation>Please check the number of repeats (1-10)!</translation>
    </message>
    <message>
        <source>Fehlmessungen!</source>
        <translation>Failed points!</translation>
    </message>
    <message>
        <source>Achtung, insgesamt %1 Messungen <byte value="xd"/>außerhalb des Amplitudenbereichs!</source>
        <translation>Attention: %1 points in all <byte value="xd"/>outside the amplitude range!</translation>
    </message>
    <message>
        <source>Der Messplan ist zu groß (mehr als %1 Punkte)! Bitte Schrittweiten überprüfen.</source>
        <translation>The plan is too large (more than %1 points)! Please check the steps.</translation>
    </message>
    <message>
        <source>zu groß</source>
        <translation>too large</translation>
    </message>
    <message>
        <source>Messung: -</source>
        <translation>Measurement: -</translation>
    </message>
    <message>
        <source>Status: Bereit</source>
        <translation>Status: ready</translation>
    </message>
    <message>
        <source>Punkt %1 von %2
Wiederholung %3 von %4
Restdauer ca. %5</source>
        <translation>Point %1 of %2
Repetition %3 of %4
About %5 left</translation>
    </message>
    <message>
        <source>Frequenz Sinus 1</source>
        <translation>Frequency sine 1</translation>
    </message>
    <message>
        <source>Amplitude Sinus 1</source>
        <translation>Amplitude sine 1</translation>
    </message>
    <message>
        <source>Start Sinus 1</source>
        <translation>Start sine 1</translation>
    </message>
    <message>
        <source>T1 von Sinus 1</source>
        <translation>T1 of sine 1</translation>
    </message>
    <message>
        <source>T2 von Sinus 1</source>
        <translation>T2 of sine 1</translation>
    </message>
    <message>
        <source>T3 von Sinus 1</source>
        <translation>T3 of sine 1</translation>
    </message>
    <message>
        <source>T4 von Sinus 1</source>
        <translation>T4 of sine 1</translation>
    </message>
    <message>
        <source>Frequenz Sinus 2</source>
        <translation>Frequency sine 2</translation>
    </message>
    <message>
        <source>Amplitude Sinus 2</source>
        <translation>Amplitude sine 2</translation>
    </message>
    <message>
        <source>Start Sinus 2</source>
        <translation>Start sine 2</translation>
    </message>
    <message>
        <source>T1 von Sinus 2</source>
        <translation>T1 of sine 2</translation>
    </message>
    <message>
        <source>T2 von Sinus 2</source>
        <translation>T2 of sine 2</translation>
    </message>
    <message>
        <source>T3 von Sinus 2</source>
        <translation>T3 of sine 2</translation>
    </message>
    <message>
        <source>T4 von Sinus 2</source>
        <translation>T4 of sine 2</translation>
    </message>
    <message>
        <source>Frequenz / in Hz</source>
        <translation>Frequency / in Hz</translation>
    </message>
    <message>
        <source>Amplitude / in dB</source>
        <translation>Amplitude / in dB</translation>
    </message>
    <message>
        <source>%1
%2</source>
        <translation>%1
%2</translation>
    </message>
    <message>
        <source>%1
Darbietung %2 von höchstens %3
Restdauer geschätzt: etwa %4 (nach dem bisherigen Verlauf)</source>
        <translation>%1
Presentation %2 of at most %3
Estimated time left: about %4 (from the progress so far)</translation>
    </message>
    <message>
        <source>Messung nicht gestartet: Punkt %1, Sinus %2: %3 Hz liegt über der Grenze von %4 Hz (0.45 × Abtastrate).</source>
        <translation>Measurement not started: point %1, sine %2: %3 Hz is above the limit of %4 Hz (0.45 × sample rate).</translation>
    </message>
    <message>
        <source>Messung nicht gestartet: Punkt %1: beide Sinus zusammen erreichen %2 dB über Vollaussteuerung (Grenze: 0 dB).</source>
        <translation>Measurement not started: point %1: both sines together reach %2 dB above full scale (limit: 0 dB).</translation>
    </message>
</context>
<context>
    <name>files</name>
    <message>
        <source>Export als CSV-Tabelle</source>
        <translation>Export as CSV table</translation>
    </message>
    <message>
        <source>CSV-Tabellen (*.CSV)|*.csv|Alle Dateien (*.*)|*.*</source>
        <translation>CSV tables (*.CSV)|*.csv|All files (*.*)|*.*</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Achtung, Datei vorhanden, überschreiben?</source>
        <translation>Attention: the file exists. Overwrite it?</translation>
    </message>
    <message>
        <source>Der Export nach %1 würde größer als 1 GB; es wurde nichts geschrieben!</source>
        <translation>The export to %1 would be larger than 1 GB; nothing was written!</translation>
    </message>
    <message>
        <source>Datei exportieren</source>
        <translation>Export file</translation>
    </message>
    <message>
        <source>Datenmittelung durchführen?</source>
        <translation>Sum the repetitions?</translation>
    </message>
    <message>
        <source>Daten sortieren?</source>
        <translation>Sort the data?</translation>
    </message>
    <message>
        <source>Achtung!</source>
        <translation>Attention!</translation>
    </message>
    <message>
        <source>Dateiname existiert bereits überschreiben?</source>
        <translation>The file name exists already. Overwrite?</translation>
    </message>
    <message>
        <source>Parameterfile hat ungültiges Format!</source>
        <translation>The parameter file has an invalid format!</translation>
    </message>
    <message>
        <source>Konnte Datei %1 nicht finden!</source>
        <translation>Could not find the file %1!</translation>
    </message>
    <message>
        <source>Kann Datei %1 nicht lesen (%2)!</source>
        <translation>Cannot read the file %1 (%2)!</translation>
    </message>
    <message>
        <source>Das Messjournal %1 kann nicht angelegt werden (%2). Die Messung läuft ohne Journal: bei einem Absturz gehen die Messpunkte verloren.</source>
        <translation>The run journal %1 cannot be created (%2). The measurement runs without a journal: after a crash its points are lost.</translation>
    </message>
    <message>
        <source>1 gemessenen Punkt</source>
        <translation>1 measured point</translation>
    </message>
    <message>
        <source>%1 gemessene Punkte</source>
        <translation>%1 measured points</translation>
    </message>
    <message>
        <source>%1 (Wiederholung %2)</source>
        <translation>%1 (repetition %2)</translation>
    </message>
    <message>
        <source>Die letzte Messung wurde nicht beendet (Programmabbruch oder Stromausfall).
Das Messjournal %1 enthält %2.

Sollen die gemessenen Punkte wiederhergestellt werden?

Das Journal wird in jedem Fall als %3 aufbewahrt.</source>
        <translation>The last measurement did not end (the program was ended or the power failed).
The run journal %1 holds %2.

Restore the measured points?

Either way the journal is kept as %3.</translation>
    </message>
    <message>
        <source>Das Messjournal %1 kann nicht gelesen werden (%2).</source>
        <translation>The run journal %1 cannot be read (%2).</translation>
    </message>
    <message>
        <source>Das Messjournal %1 enthält keine vollständige Messung. Es wird als %2 aufbewahrt.</source>
        <translation>The run journal %1 holds no complete measurement. It is kept as %2.</translation>
    </message>
    <message>
        <source>Messung wiederherstellen</source>
        <translation>Restore measurement</translation>
    </message>
    <message>
        <source>Das Messjournal %1 kann nicht in %2 umbenannt werden (%3).</source>
        <translation>The run journal %1 cannot be renamed to %2 (%3).</translation>
    </message>
    <message>
        <source>Kann %1 nicht speichern: %2 (%3)!</source>
        <translation>Cannot save %1: %2 (%3)!</translation>
    </message>
    <message>
        <source>Kann %1 nicht speichern: %2!</source>
        <translation>Cannot save %1: %2!</translation>
    </message>
    <message>
        <source>%1 Die vorhandene Datei bleibt unverändert.</source>
        <translation>%1 The existing file stays unchanged.</translation>
    </message>
    <message>
        <source>kein Dateiname angegeben</source>
        <translation>no file name given</translation>
    </message>
    <message>
        <source>Anlegen der neuen Datei fehlgeschlagen</source>
        <translation>creating the new file failed</translation>
    </message>
    <message>
        <source>Schreiben fehlgeschlagen</source>
        <translation>writing failed</translation>
    </message>
    <message>
        <source>Sichern auf den Datenträger fehlgeschlagen</source>
        <translation>flushing to the disk failed</translation>
    </message>
    <message>
        <source>Schließen fehlgeschlagen</source>
        <translation>closing failed</translation>
    </message>
    <message>
        <source>Ersetzen fehlgeschlagen</source>
        <translation>replacing failed</translation>
    </message>
    <message>
        <source>Kann %1 nicht interpretieren!</source>
        <translation>Cannot interpret %1!</translation>
    </message>
    <message>
        <source>Eine weitere Zeile konnte nicht interpretiert werden!</source>
        <translation>One more line could not be interpreted!</translation>
    </message>
    <message>
        <source>Weitere %1 Zeilen konnten nicht interpretiert werden!</source>
        <translation>%1 more lines could not be interpreted!</translation>
    </message>
    <message>
        <source>1 Darbietung einer adaptiven Messung</source>
        <translation>1 presentation of an adaptive run</translation>
    </message>
    <message>
        <source>%1 Darbietungen einer adaptiven Messung</source>
        <translation>%1 presentations of an adaptive run</translation>
    </message>
    <message>
        <source>Der Sitzungsbeginn %1 ist kein Zeitpunkt nach ISO 8601 mit Zeitzone, wie 2024-03-01T09:30:00+01:00!</source>
        <translation>The session start %1 is not an ISO 8601 time with a time zone, such as 2024-03-01T09:30:00+01:00!</translation>
    </message>
    <message>
        <source>Export als NWB-Datei</source>
        <translation>Export as NWB file</translation>
    </message>
    <message>
        <source>NWB-Dateien (*.NWB)|*.nwb|Alle Dateien (*.*)|*.*</source>
        <translation>NWB files (*.NWB)|*.nwb|All files (*.*)|*.*</translation>
    </message>
    <message>
        <source>Kann %1 nicht als NWB-Datei anlegen: %2</source>
        <translation>Cannot make %1 as an NWB file: %2</translation>
    </message>
    <message>
        <source>NWB-Export</source>
        <translation>NWB export</translation>
    </message>
    <message>
        <source>Sitzungsbeginn (ISO 8601):</source>
        <translation>Session start (ISO 8601):</translation>
    </message>
    <message>
        <source>Versuchstier-ID:</source>
        <translation>Subject ID:</translation>
    </message>
    <message>
        <source>Spezies:</source>
        <translation>Species:</translation>
    </message>
    <message>
        <source>Labor:</source>
        <translation>Lab:</translation>
    </message>
    <message>
        <source>Institution:</source>
        <translation>Institution:</translation>
    </message>
    <message>
        <source>Vorschlag: Änderungszeit der Parameterdatei</source>
        <translation>Proposed: modification time of the parameter file</translation>
    </message>
    <message>
        <source>Vorschlag: jetzt (keine gespeicherte Parameterdatei)</source>
        <translation>Proposed: now (no saved parameter file)</translation>
    </message>
    <message>
        <source>Bereit für das DANDI-Archiv.</source>
        <translation>Ready for the DANDI archive.</translation>
    </message>
    <message>
        <source>Für das DANDI-Archiv fehlt noch: %1. DANDI verlangt vom Versuchstier ID, Geschlecht, Alter oder Geburtsdatum und Spezies; ohne sie sagt die Datei in ihren Notizen, dass sie nicht bereit ist.</source>
        <translation>Still missing for the DANDI archive: %1. DANDI requires the subject&apos;s ID, sex, age or date of birth and species; without them the file says in its notes that it is not ready.</translation>
    </message>
    <message>
        <source>Geschlecht:</source>
        <translation>Sex:</translation>
    </message>
    <message>
        <source>Alter (ISO 8601, z. B. P90D):</source>
        <translation>Age (ISO 8601, e.g. P90D):</translation>
    </message>
    <message>
        <source>Alter gezählt ab:</source>
        <translation>Age counted from:</translation>
    </message>
    <message>
        <source>Geburt</source>
        <translation>birth</translation>
    </message>
    <message>
        <source>Befruchtung (gestational)</source>
        <translation>conception (gestational)</translation>
    </message>
    <message>
        <source>oder Geburtsdatum (JJJJ-MM-TT):</source>
        <translation>or date of birth (YYYY-MM-DD):</translation>
    </message>
    <message>
        <source>Stamm:</source>
        <translation>Strain:</translation>
    </message>
    <message>
        <source>Genotyp:</source>
        <translation>Genotype:</translation>
    </message>
    <message>
        <source>Gewicht (mit Einheit):</source>
        <translation>Weight (with unit):</translation>
    </message>
    <message>
        <source>Beschreibung:</source>
        <translation>Description:</translation>
    </message>
    <message>
        <source>Versuchstier</source>
        <translation>Subject</translation>
    </message>
    <message>
        <source>Experimentator (Nachname, Vorname):</source>
        <translation>Experimenter (last name, first name):</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Maus</source>
        <translation>mouse</translation>
    </message>
    <message>
        <source>Ratte</source>
        <translation>rat</translation>
    </message>
    <message>
        <source>Mongolische Rennmaus</source>
        <translation>Mongolian gerbil</translation>
    </message>
    <message>
        <source>Meerschweinchen</source>
        <translation>guinea pig</translation>
    </message>
    <message>
        <source>Chinchilla</source>
        <translation>chinchilla</translation>
    </message>
    <message>
        <source>Katze</source>
        <translation>cat</translation>
    </message>
    <message>
        <source>Brillenblattnase (Fledermaus)</source>
        <translation>Seba&apos;s short-tailed bat</translation>
    </message>
    <message>
        <source>Kleine Lanzennase (Fledermaus)</source>
        <translation>pale spear-nosed bat</translation>
    </message>
    <message>
        <source>Große Braune Fledermaus</source>
        <translation>big brown bat</translation>
    </message>
    <message>
        <source>Große Hufeisennase (Fledermaus)</source>
        <translation>greater horseshoe bat</translation>
    </message>
    <message>
        <source>Mexikanische Bulldoggfledermaus</source>
        <translation>Mexican free-tailed bat</translation>
    </message>
    <message>
        <source>Schnurrbartfledermaus</source>
        <translation>mustached bat</translation>
    </message>
    <message>
        <source>Zebrafink</source>
        <translation>zebra finch</translation>
    </message>
    <message>
        <source>Schleiereule</source>
        <translation>barn owl</translation>
    </message>
    <message>
        <source>Huhn</source>
        <translation>chicken</translation>
    </message>
    <message>
        <source>männlich</source>
        <translation>male</translation>
    </message>
    <message>
        <source>weiblich</source>
        <translation>female</translation>
    </message>
    <message>
        <source>unbekannt</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>anderes</source>
        <translation>other</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>Für das DANDI-Archiv fehlt vom Versuchstier: %1. Es wurde nichts geschrieben!</source>
        <translation>The DANDI archive needs the subject&apos;s %1. Nothing was written!</translation>
    </message>
    <message>
        <source>Die Spezies %1 ist weder ein lateinischer Name aus Gattung und Art (wie Mus musculus) noch ein Link in die NCBI-Taxonomie (wie http://purl.obolibrary.org/obo/NCBITaxon_10090)!</source>
        <translation>The species %1 is neither a Latin name of genus and species (such as Mus musculus) nor a link into the NCBI taxonomy (such as http://purl.obolibrary.org/obo/NCBITaxon_10090)!</translation>
    </message>
    <message>
        <source>Das Geschlecht %1 ist keins von M (männlich), F (weiblich), U (unbekannt) und O (anderes)!</source>
        <translation>The sex %1 is none of M (male), F (female), U (unknown) and O (other)!</translation>
    </message>
    <message>
        <source>Das Alter %1 ist keine Dauer nach ISO 8601, wie P90D (90 Tage), P12W (12 Wochen) oder P1Y6M (1 Jahr, 6 Monate)!</source>
        <translation>The age %1 is no ISO 8601 duration, such as P90D (90 days), P12W (12 weeks) or P1Y6M (1 year, 6 months)!</translation>
    </message>
    <message>
        <source>Der Bezug des Alters %1 ist weder birth (ab der Geburt) noch gestational (ab der Befruchtung)!</source>
        <translation>The reference of the age %1 is neither birth (from birth) nor gestational (from conception)!</translation>
    </message>
    <message>
        <source>Das Geburtsdatum %1 ist kein Datum wie 2024-01-15 (Jahr-Monat-Tag)!</source>
        <translation>The date of birth %1 is no date such as 2024-01-15 (year-month-day)!</translation>
    </message>
    <message>
        <source>Versuchstier-ID</source>
        <translation>subject ID</translation>
    </message>
    <message>
        <source>Geschlecht</source>
        <translation>sex</translation>
    </message>
    <message>
        <source>Alter oder Geburtsdatum</source>
        <translation>age or date of birth</translation>
    </message>
    <message>
        <source>Spezies</source>
        <translation>species</translation>
    </message>
    <message>
        <source>Für das DANDI-Archiv nötig</source>
        <translation>Required for the DANDI archive</translation>
    </message>
    <message>
        <source>%1 – %2</source>
        <translation>%1 – %2</translation>
    </message>
    <message>
        <source>Das Signal passt nicht zu den Daten: %1</source>
        <translation>The signal does not belong to the data: %1</translation>
    </message>
    <message>
        <source>Abtastrate %1 Hz statt %2 Hz laut Index</source>
        <translation>a sample rate of %1 Hz where its index says %2 Hz</translation>
    </message>
    <message>
        <source>%1 Abtastwerte statt %2 laut Index</source>
        <translation>%1 samples where its index says %2</translation>
    </message>
    <message>
        <source>Darbietung %1 (Punkt %2) fehlt in den Daten</source>
        <translation>presentation %1 (point %2) is not in the data</translation>
    </message>
    <message>
        <source>Das Signal kann nicht aufgezeichnet werden: %1 (%2). Die Messung läuft ohne Signal.</source>
        <translation>The signal cannot be recorded: %1 (%2). The measurement goes on without it.</translation>
    </message>
    <message>
        <source>Signal: %1 ms nicht aufgezeichnet</source>
        <translation>Signal: %1 ms not recorded</translation>
    </message>
    <message>
        <source>Die Aufzeichnung des Signals %1 wurde nach %2 s abgebrochen (%3); bis dahin ist sie lesbar. Die Messung lief weiter.</source>
        <translation>The recording of the signal %1 stopped after %2 s (%3); it is readable up to there. The measurement went on.</translation>
    </message>
    <message>
        <source>Das Signal %1 kann nicht in %2 umbenannt werden (%3).</source>
        <translation>The signal %1 cannot be renamed to %2 (%3).</translation>
    </message>
</context>
<context>
    <name>kmx</name>
    <message>
        <source>Nein</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ca. Dau.: %1</source>
        <translation>Est. time: %1</translation>
    </message>
    <message>
        <source>Das Messjournal %1 enthält keine vollständige Messung.</source>
        <translation>The run journal %1 holds no complete measurement.</translation>
    </message>
    <message>
        <source>Das Ergebnis wurde stattdessen als %1 gespeichert!</source>
        <translation>The result was saved as %1 instead!</translation>
    </message>
    <message>
        <source>Kann %1 nicht anlegen (%2)! Die Messung wurde nicht gestartet.</source>
        <translation>Cannot create %1 (%2)! The measurement was not started.</translation>
    </message>
    <message>
        <source>%1 Punkte wiederhergestellt (%2 Bytes am Ende unvollständig oder beschädigt, übergangen)</source>
        <translation>%1 points recovered (%2 bytes at the end incomplete or damaged, passed over)</translation>
    </message>
    <message>
        <source>%1 Punkte wiederhergestellt</source>
        <translation>%1 points recovered</translation>
    </message>
    <message>
        <source>%1 Darbietungen an %2 Punkten wiederhergestellt (%3 Bytes am Ende unvollständig oder beschädigt, übergangen)</source>
        <translation>%1 presentations on %2 points recovered (%3 bytes at the end incomplete or damaged, passed over)</translation>
    </message>
    <message>
        <source>%1 Darbietungen an %2 Punkten wiederhergestellt</source>
        <translation>%1 presentations on %2 points recovered</translation>
    </message>
    <message>
        <source>Das Signal %1 kann nicht gelesen werden (%2).</source>
        <translation>The signal %1 cannot be read (%2).</translation>
    </message>
    <message>
        <source>kein Signal dieses Programms</source>
        <translation>no signal of this program</translation>
    </message>
    <message>
        <source>Zu %1 gibt es kein lesbares aufgezeichnetes Signal: %2 (%3).</source>
        <translation>There is no readable recorded signal for %1: %2 (%3).</translation>
    </message>
    <message>
        <source>Das Signal konnte nicht neben %1 gelegt werden (%2).</source>
        <translation>The signal could not be put beside %1 (%2).</translation>
    </message>
    <message>
        <source>Das Signal %1 konnte nicht wiederhergestellt werden (%2).</source>
        <translation>The signal %1 could not be recovered (%2).</translation>
    </message>
    <message>
        <source>Signal wiederhergestellt: %1</source>
        <translation>Signal recovered: %1</translation>
    </message>
</context>
<context>
    <name>params</name>
    <message>
        <source>Bitte die Tx Parameter einstellen</source>
        <translation>Please set the Tx parameters</translation>
    </message>
    <message>
        <source>Frequenzstart (in Hz):</source>
        <translation>Frequency start (in Hz):</translation>
    </message>
    <message>
        <source>Frequenzschrittweite (in Hz):</source>
        <translation>Frequency step (in Hz):</translation>
    </message>
    <message>
        <source>Frequenzstop (in Hz):</source>
        <translation>Frequency stop (in Hz):</translation>
    </message>
    <message>
        <source>Amplitudenstart (in dB):</source>
        <translation>Amplitude start (in dB):</translation>
    </message>
    <message>
        <source>Amplitudenstep (in dB):</source>
        <translation>Amplitude step (in dB):</translation>
    </message>
    <message>
        <source>Amplitudenstop (in dB):</source>
        <translation>Amplitude stop (in dB):</translation>
    </message>
    <message>
        <source>Sinus 1: Frequenzstart (in Hz):</source>
        <translation>Sine 1: frequency start (in Hz):</translation>
    </message>
    <message>
        <source>Sinus 1: Frequenzschrittweite (in Hz):</source>
        <translation>Sine 1: frequency step (in Hz):</translation>
    </message>
    <message>
        <source>Sinus 1: Frequenzstop (in Hz):</source>
        <translation>Sine 1: frequency stop (in Hz):</translation>
    </message>
    <message>
        <source>Sinus 1: Amplitudenstart (in dB):</source>
        <translation>Sine 1: amplitude start (in dB):</translation>
    </message>
    <message>
        <source>Sinus 1: Amplitudenstep (in dB):</source>
        <translation>Sine 1: amplitude step (in dB):</translation>
    </message>
    <message>
        <source>Sinus 1: Amplitudenstop (in dB):</source>
        <translation>Sine 1: amplitude stop (in dB):</translation>
    </message>
    <message>
        <source>Sinus 2: Frequenz (in Hz):</source>
        <translation>Sine 2: frequency (in Hz):</translation>
    </message>
    <message>
        <source>Sinus 2: Amplitude (in dB):</source>
        <translation>Sine 2: amplitude (in dB):</translation>
    </message>
    <message>
        <source>Sinus 2: Startpause (in ms):</source>
        <translation>Sine 2: start pause (in ms):</translation>
    </message>
    <message>
        <source>Sinus 1: Amplitude (in dB):</source>
        <translation>Sine 1: amplitude (in dB):</translation>
    </message>
    <message>
        <source>Sinus 2: Startpausestart (in ms):</source>
        <translation>Sine 2: start pause start (in ms):</translation>
    </message>
    <message>
        <source>Sinus 2: Startpausestep (in ms):</source>
        <translation>Sine 2: start pause step (in ms):</translation>
    </message>
    <message>
        <source>Sinus 2: Startpausestop (in ms):</source>
        <translation>Sine 2: start pause stop (in ms):</translation>
    </message>
    <message>
        <source>Startoffset / in s</source>
        <translation>Start offset / in s</translation>
    </message>
    <message>
        <source>X-Achsenbezeichner</source>
        <translation>X axis caption</translation>
    </message>
    <message>
        <source>Bitte geben Sie den X-Achsen Bezeichner ein: </source>
        <translation>Please enter the caption of the X axis: </translation>
    </message>
    <message>
        <source>Y-Achsenbezeichner</source>
        <translation>Y axis caption</translation>
    </message>
    <message>
        <source>Bitte geben Sie den Y-Achsen Bezeichner ein: </source>
        <translation>Please enter the caption of the Y axis: </translation>
    </message>
    <message>
        <source>Parametergenerator</source>
        <translation>Parameter generator</translation>
    </message>
    <message>
        <source>Paramter Start Offset von Sinus 1 kann nicht verändert werden</source>
        <translation>The start offset of sine 1 cannot be changed</translation>
    </message>
    <message>
        <source>Parameterwert nicht gültig:<byte value="xd"/>
%1 (%2-%3)</source>
        <translation>Invalid parameter value:<byte value="xd"/>
%1 (%2-%3)</translation>
    </message>
    <message>
        <source>Start %1 ungültig!</source>
        <translation>Start %1 invalid!</translation>
    </message>
    <message>
        <source>Step %1 ungültig!</source>
        <translation>Step %1 invalid!</translation>
    </message>
    <message>
        <source>Stop %1 ungültig!</source>
        <translation>Stop %1 invalid!</translation>
    </message>
    <message>
        <source>Der selbe Parameter kann nicht zweimal variiert werden!</source>
        <translation>The same parameter cannot be swept twice!</translation>
    </message>
    <message>
        <source>     Step</source>
        <translation>     Step</translation>
    </message>
    <message>
        <source>X=Schritte/Y=Step</source>
        <translation>X=steps/Y=step</translation>
    </message>
</context>
<context>
    <name>picture</name>
    <message>
        <source>Konnte das Bild für %1 nicht erzeugen!</source>
        <translation>Could not make the picture for %1!</translation>
    </message>
    <message>
        <source>Ein Bild von %1 x %2 Pixeln ist nicht möglich.</source>
        <translation>A picture of %1 x %2 pixels is not possible.</translation>
    </message>
    <message>
        <source>Punkt %1 gibt es nicht (%2 Punkte gemessen).</source>
        <translation>There is no point %1 (%2 points measured).</translation>
    </message>
</context>
</TS>
