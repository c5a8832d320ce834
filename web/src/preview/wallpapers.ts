// The wallpaper images delivered with the front end, by background id. The
// looks file names each id's picture; the import here makes the build deliver it.
import amberSilk from '../assets/wallpapers/amber_silk.jpg';
import azureChiffon from '../assets/wallpapers/azure_chiffon.jpg';
import crimsonFlow from '../assets/wallpapers/crimson_flow.jpg';
import duskDunes from '../assets/wallpapers/dusk_dunes.jpg';
import prismaticVortex from '../assets/wallpapers/prismatic_vortex.jpg';
import violetOrchid from '../assets/wallpapers/violet_orchid.jpg';
import winterAzure from '../assets/wallpapers/winter_azure.jpg';
import winterClouds from '../assets/wallpapers/winter_clouds.jpg';
import amberSilkSwatch from '../assets/wallpapers/swatches/amber_silk.jpg';
import azureChiffonSwatch from '../assets/wallpapers/swatches/azure_chiffon.jpg';
import crimsonFlowSwatch from '../assets/wallpapers/swatches/crimson_flow.jpg';
import duskDunesSwatch from '../assets/wallpapers/swatches/dusk_dunes.jpg';
import prismaticVortexSwatch from '../assets/wallpapers/swatches/prismatic_vortex.jpg';
import violetOrchidSwatch from '../assets/wallpapers/swatches/violet_orchid.jpg';
import winterAzureSwatch from '../assets/wallpapers/swatches/winter_azure.jpg';
import winterCloudsSwatch from '../assets/wallpapers/swatches/winter_clouds.jpg';
import { LOOKS } from '../project/looks/looks';

const byFile: Readonly<Record<string, string>> = {
  'amber_silk.jpg': amberSilk,
  'azure_chiffon.jpg': azureChiffon,
  'crimson_flow.jpg': crimsonFlow,
  'dusk_dunes.jpg': duskDunes,
  'prismatic_vortex.jpg': prismaticVortex,
  'violet_orchid.jpg': violetOrchid,
  'winter_azure.jpg': winterAzure,
  'winter_clouds.jpg': winterClouds,
};

const swatchByFile: Readonly<Record<string, string>> = {
  'amber_silk.jpg': amberSilkSwatch,
  'azure_chiffon.jpg': azureChiffonSwatch,
  'crimson_flow.jpg': crimsonFlowSwatch,
  'dusk_dunes.jpg': duskDunesSwatch,
  'prismatic_vortex.jpg': prismaticVortexSwatch,
  'violet_orchid.jpg': violetOrchidSwatch,
  'winter_azure.jpg': winterAzureSwatch,
  'winter_clouds.jpg': winterCloudsSwatch,
};

/** The pictures of `files` by the background id whose picture each is. */
const byId = (files: Readonly<Record<string, string>>): Readonly<Record<string, string>> =>
  Object.fromEntries(
    Object.entries(LOOKS.backgrounds.wallpapers)
      .filter(([, file]) => files[file] !== undefined)
      .map(([id, file]) => [id, files[file]]),
  );

export const wallpaperImages = byId(byFile);

/**
 * The same pictures 320 pixels wide, for the inspector's swatches: decoding
 * the eight full pictures for them held the editor's first frame back on a
 * busy processor.
 */
export const wallpaperSwatches = byId(swatchByFile);
