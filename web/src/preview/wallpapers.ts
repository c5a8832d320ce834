// The wallpaper images delivered with the front end, by background id.
import amberSilk from '../assets/wallpapers/amber_silk.jpg';
import azureChiffon from '../assets/wallpapers/azure_chiffon.jpg';
import crimsonFlow from '../assets/wallpapers/crimson_flow.jpg';
import duskDunes from '../assets/wallpapers/dusk_dunes.jpg';
import prismaticVortex from '../assets/wallpapers/prismatic_vortex.jpg';
import violetOrchid from '../assets/wallpapers/violet_orchid.jpg';
import winterAzure from '../assets/wallpapers/winter_azure.jpg';
import winterClouds from '../assets/wallpapers/winter_clouds.jpg';

export const wallpaperImages: Readonly<Record<string, string>> = {
  silk_amber: amberSilk,
  silk_crimson: crimsonFlow,
  silk_azure: azureChiffon,
  silk_vortex: prismaticVortex,
  silk_dunes: duskDunes,
  silk_violet: violetOrchid,
  winter_clouds: winterClouds,
  winter_azure: winterAzure,
};
